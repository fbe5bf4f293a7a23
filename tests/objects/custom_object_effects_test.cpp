// Tests of the effects an object carries: the particle system factories of its type, its systems added,
// processed, ended, read and written; its lights read, followed, copied and written; its current pushing
// other objects through the level.
#include "objects/custom_object.hpp"

#include <functional>
#include <new>

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include "formula/formula.hpp"
#include "level/circle_light.hpp"
#include "level/current_generator.hpp"
#include "level/point_particle_system.hpp"
#include "level/simple_particle_system.hpp"
#include "level/water_particle_system.hpp"
#include "level/weather_particle_system.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

const char* const animation =
    "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nduration=\"1000\"\n[/animation]\n";

// The one animation a simple particle system draws its particles with.
const char* const sprite = "[animation]\nimage=\"no-such-image.png\"\nw=\"4\"\nh=\"4\"\n[/animation]\n";

std::string system_node(const std::string& id, const std::string& type, const std::string& keys = "")
{
	return "[particle_system]\nid=\"" + id + "\"\ntype=\"" + type + "\"\n" + keys + "[/particle_system]\n";
}

class custom_object_effects : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		// "burst" ends after three cycles; "puff" spawns nothing and is not saved.
		object("smoker",
		       system_node("sparks", "point", "generation_rate_millis=\"0\"\n") +
		           system_node("rain", "weather", "number_of_particles=\"4\"\n") +
		           system_node("drops", "water", "number_of_particles=\"4\"\n") +
		           system_node("burst", "simple", "system_time_to_live=\"3\"\n" + std::string(sprite)) +
		           system_node("puff", "simple", "spawn_rate=\"-1\"\n" + std::string(sprite)) +
		           // The later of two factories with one id is the one kept.
		           system_node("twice", "point") + system_node("twice", "weather") + animation,
		       false);
		object("fan", animation, false);
		object("leaf", std::string("mass=\"2\"\naffected_by_currents=\"yes\"\n") + animation, false);
		lvl_.set_as_current_level();
	}

	object_ptr character(const std::string& attrs, const std::string& children = "")
	{
		return object_ptr(
		    new custom_object(zml::parse_zml("[character]\n" + attrs + "\n" + children + "[/character]\n")));
	}

	// The value of a formula with the object as its callable.
	variant eval(custom_object& o, const std::string& text) { return objects_test::eval_on(o, text); }
	void run(custom_object& o, const std::string& text) { objects_test::run_on(o, text); }

	std::vector<std::string> system_keys(const custom_object& o)
	{
		std::vector<std::string> keys;
		for (const auto& s : o.particle_systems()) {
			keys.push_back(s.first);
		}
		return keys;
	}

	level lvl_;
};

TEST_F(custom_object_effects, a_type_reads_each_kind_of_factory_once_by_id)
{
	const const_custom_object_type_ptr t = custom_object_type::get("smoker");
	const struct {
		const char* id;
		bool (*is_kind)(const particle_system_factory*);
	} cases[] = {
	    {"sparks",
	     [](const particle_system_factory* f) {
		     return dynamic_cast<const point_particle_system_factory*>(f) != nullptr;
	     }},
	    {"rain",
	     [](const particle_system_factory* f) {
		     return dynamic_cast<const weather_particle_system_factory*>(f) != nullptr;
	     }},
	    {"drops",
	     [](const particle_system_factory* f) {
		     return dynamic_cast<const water_particle_system_factory*>(f) != nullptr;
	     }},
	    {"burst",
	     [](const particle_system_factory* f) {
		     return dynamic_cast<const simple_particle_system_factory*>(f) != nullptr;
	     }},
	    {"twice",
	     [](const particle_system_factory* f) {
		     return dynamic_cast<const weather_particle_system_factory*>(f) != nullptr;
	     }},
	};
	EXPECT_EQ(t->particle_factories().size(), 6u);
	for (const auto& c : cases) {
		const const_particle_system_factory_ptr f = t->get_particle_system_factory(c.id);
		EXPECT_TRUE(c.is_kind(f.get())) << c.id;
		// Asked again, the same factory: every object of the type shares it.
		EXPECT_EQ(t->get_particle_system_factory(c.id), f) << c.id;
	}
}

TEST_F(custom_object_effects, a_system_keeps_its_factory_alive_after_its_type_is_gone)
{
	boost::weak_ptr<const particle_system_factory> factory;
	particle_system_ptr system;
	{
		const object_ptr o(new custom_object("smoker", 0, 0, true));
		o->add_particle_system("s", "rain");
		factory = custom_object_type::get("smoker")->get_particle_system_factory("rain");
		system = o->particle_systems().at("s");
	}
	custom_object_type::clear_cache();
	EXPECT_FALSE(factory.expired());
	const object_ptr other(new custom_object("fan", 0, 0, true));
	system->process(*other);
	system.reset();
	EXPECT_TRUE(factory.expired());
}

TEST_F(custom_object_effects, add_particles_stores_under_the_key_and_replaces)
{
	const object_ptr o(new custom_object("smoker", 0, 0, true));
	run(*o, "add_particles('sparks')");
	run(*o, "add_particles('wet', 'drops')");
	EXPECT_EQ(system_keys(*o), (std::vector<std::string>{"sparks", "wet"}));
	EXPECT_NE(dynamic_cast<point_particle_system*>(o->particle_systems().at("sparks").get()), nullptr);
	EXPECT_NE(dynamic_cast<water_particle_system*>(o->particle_systems().at("wet").get()), nullptr);

	// A second system under a key releases the first.
	const particle_system* first = o->particle_systems().at("wet").get();
	run(*o, "add_particles('wet', 'rain')");
	EXPECT_NE(o->particle_systems().at("wet").get(), first);
	EXPECT_NE(dynamic_cast<weather_particle_system*>(o->particle_systems().at("wet").get()), nullptr);

	// Formulas reach a system by its key once nothing else answers the name.
	EXPECT_EQ(eval(*o, "wet").as_callable(), o->particle_systems().at("wet").get());
	EXPECT_DEATH(run(*o, "add_particles('x', 'smoke')"), "Unknown particle system type in smoker: smoke");
}

// A system that runs out of memory, being made or in its cycle.
class greedy_system : public particle_system
{
  public:
	void process(const entity&) override { throw std::bad_alloc(); }
	void draw(const rect&, const entity&) const override {}
	variant get_value(const std::string&) const override { return variant(); }
};

class greedy_factory : public particle_system_factory
{
  public:
	explicit greedy_factory(bool at_once) : at_once_(at_once) {}
	particle_system_ptr create(const entity&) const override
	{
		if (at_once_) {
			throw std::bad_alloc();
		}
		return particle_system_ptr(new greedy_system);
	}

  private:
	bool at_once_;
};

// Running out of memory in a particle system names the system and its object type, not only that
// memory ran out.
TEST_F(custom_object_effects, running_out_of_memory_in_a_system_names_it_and_its_type)
{
	const particle_system_factory::maker old = particle_system_factory::set_maker([](zml::const_node_ptr node) {
		return const_particle_system_factory_ptr(new greedy_factory(node->attr("id").str() == "at_once"));
	});
	object("glutton", system_node("in_cycle", "simple") + system_node("at_once", "simple") + animation, false);
	const object_ptr o(new custom_object("glutton", 0, 0, true));
	particle_system_factory::set_maker(old);
	const auto what = [](const std::function<void()>& f) {
		try {
			f();
		} catch (const std::bad_alloc& e) {
			return std::string(e.what());
		}
		return std::string("nothing");
	};
	EXPECT_EQ(what([&] { o->add_particle_system("smoke", "at_once"); }),
	          "out of memory while making the particle system 'at_once' of an object of type 'glutton'");
	o->add_particle_system("smoke", "in_cycle");
	EXPECT_EQ(what([&] { o->process(lvl_); }),
	          "out of memory while running the particle system 'smoke' of an object of type 'glutton'");
}

TEST_F(custom_object_effects, an_ended_system_is_dropped_in_the_cycle_it_ends)
{
	const object_ptr o(new custom_object("smoker", 0, 0, true));
	o->add_particle_system("a_burst", "burst");
	o->add_particle_system("b_rain", "rain");
	const std::vector<std::string> both{"a_burst", "b_rain"}, rain{"b_rain"};
	const std::vector<std::string> after[] = {both, both, rain, rain};
	for (const auto& keys : after) {
		o->process(lvl_);
		EXPECT_EQ(system_keys(*o), keys);
	}
}

TEST_F(custom_object_effects, systems_written_by_key_and_read_back_afresh)
{
	const struct {
		const char* particles;
		const char* written; // null: no "particles" attribute
		std::vector<std::string> keys;
	} cases[] = {
	    {"rain, sparks", "rain,sparks", {"rain", "sparks"}},
	    {" sparks,,rain ", "rain,sparks", {"rain", "sparks"}},
	    // A system that is not saved leaves no name behind.
	    {"puff", nullptr, {"puff"}},
	    {"puff,drops", "drops", {"drops", "puff"}},
	};
	for (const auto& c : cases) {
		const object_ptr o = character(std::string("type=\"smoker\"\nparticles=\"") + c.particles + "\"");
		EXPECT_EQ(system_keys(*o), c.keys) << c.particles;
		const zml::node_ptr n = o->write_to_zml();
		EXPECT_EQ(n->has_attr("particles"), c.written != nullptr) << c.particles;
		if (c.written) {
			EXPECT_EQ(n->attr("particles").str(), c.written) << c.particles;
		}
	}
}

TEST_F(custom_object_effects, lights_from_the_node_follow_the_object_and_are_written_back)
{
	const object_ptr o =
	    character("type=\"fan\"\nx=\"100\"\ny=\"40\"", "[light]\ntype=\"circle\"\nradius=\"40\"\n[/light]\n"
	                                                   "[light]\ntype=\"square\"\nradius=\"9\"\n[/light]\n");
	GTEST_ASSERT_EQ(o->lights().size(), 1u);
	const circle_light* l = dynamic_cast<const circle_light*>(o->lights()[0].get());
	GTEST_ASSERT_NE(l, nullptr);
	EXPECT_EQ(l->radius(), 40);
	EXPECT_EQ(l->position(), o->midpoint());
	const point start = o->midpoint();

	// The light moves with its owner's cycle, not before.
	o->set_pos(300, 200);
	EXPECT_EQ(l->position(), start);
	o->process(lvl_);
	EXPECT_EQ(l->position(), o->midpoint());

	const zml::node_ptr n = o->write_to_zml();
	const auto written = n->child_equal_range("light");
	GTEST_ASSERT_EQ(std::distance(written.first, written.second), 1);
	const zml::const_node_ptr w = written.first->second;
	EXPECT_EQ(w->attributes().size(), 2u);
	EXPECT_EQ(w->attr("type").str(), "circle");
	EXPECT_EQ(w->attr("radius").str(), "40");

	// A copy starts without lights.
	const object_ptr copy(new custom_object(*o));
	EXPECT_TRUE(copy->lights().empty());
}

// The parts few objects have live apart from the rest of the object: each one given leaves the
// others absent, and a copy takes the particle systems and the trail (shared) but no area or light.
TEST_F(custom_object_effects, each_rare_part_alone_and_what_a_copy_takes_of_it)
{
	const blur_info trail(0.5, 0.1, 2);
	const struct {
		const char* part;
		void (*give)(custom_object& o, const blur_info& trail);
		bool copied;
	} cases[] = {
	    {"none", [](custom_object&, const blur_info&) {}, false},
	    {"particles", [](custom_object& o, const blur_info&) { o.add_particle_system("s", "rain"); }, true},
	    {"blur", [](custom_object& o, const blur_info& b) { o.set_blur(&b); }, true},
	    {"activation_area",
	     [](custom_object& o, const blur_info&) {
		     std::vector<variant> a{variant(1), variant(2), variant(30), variant(40)};
		     o.set_value("activation_area", variant(&a));
	     },
	     false},
	    {"draw_area",
	     [](custom_object& o, const blur_info&) {
		     std::vector<variant> a{variant(0), variant(0), variant(3), variant(3)};
		     o.set_value("draw_area", variant(&a));
	     },
	     false},
	    {"platform_area", [](custom_object& o, const blur_info&) { o.set_platform_area(rect(0, 0, 7, 0)); },
	     false},
	    {"light",
	     [](custom_object& o, const blur_info&) {
		     objects_test::run_on(o, "set(lights, [circle_light(self, 9)])");
	     },
	     false},
	};
	// Which parts an object has, as its readers see them.
	const auto parts = [](const custom_object& o) {
		std::vector<std::string> v;
		if (!o.particle_systems().empty()) {
			v.push_back("particles");
		}
		if (o.blur()) {
			v.push_back("blur");
		}
		if (!o.get_value("activation_area").is_null()) {
			v.push_back("activation_area");
		}
		if (o.write_to_zml()->has_attr("draw_area")) {
			v.push_back("draw_area");
		}
		if (o.platform_area()) {
			v.push_back("platform_area");
		}
		if (!o.lights().empty()) {
			v.push_back("light");
		}
		return v;
	};
	// Each part alone, and with a trail, which a copy takes, besides.
	for (const bool with_trail : {false, true}) {
		for (const auto& c : cases) {
			const std::string part = c.part;
			const std::string name = part + (with_trail ? " with a trail" : "");
			const object_ptr o(new custom_object("smoker", 10, 20, true));
			c.give(*o, trail);
			std::vector<std::string> own, copied;
			if (part != "none") {
				own.push_back(part);
				if (c.copied) {
					copied.push_back(part);
				}
			}
			if (with_trail && part != "blur") {
				o->set_blur(&trail);
				own.insert(part == "particles" ? own.end() : own.begin(), "blur");
				copied.insert(part == "particles" ? copied.end() : copied.begin(), "blur");
			}
			EXPECT_EQ(parts(*o), own) << name;

			const object_ptr copy(new custom_object(*o));
			EXPECT_EQ(parts(*copy), copied) << name;
			EXPECT_EQ(parts(*o), own) << name << ": the copy left the original its parts";
			EXPECT_EQ(copy->blur().get(), o->blur().get()) << name;
			if (part == "particles") {
				EXPECT_EQ(copy->particle_systems().at("s"), o->particle_systems().at("s")) << name;
			}
			// Both run their cycles with what they have.
			o->process(lvl_);
			copy->process(lvl_);
			EXPECT_EQ(parts(*o), own) << name;
			EXPECT_EQ(parts(*copy), copied) << name;
		}
	}
}

TEST_F(custom_object_effects, lights_set_as_a_list_keep_only_lights_and_outlive_their_owner)
{
	const object_ptr keeper(new custom_object("fan", 0, 0, true));
	point last;
	{
		const object_ptr owner(new custom_object("fan", 50, 60, true));
		const variant light = eval(*owner, "circle_light(self, 12)");
		std::vector<variant> items{light, variant(4), variant(owner.get()), light};
		keeper->set_value("lights", variant(&items));
		GTEST_ASSERT_EQ(keeper->lights().size(), 2u);
		EXPECT_EQ(keeper->lights()[0].get(), light.as_callable());
		EXPECT_EQ(eval(*keeper, "size(lights)"), variant(2));
		// In another object's list a light still follows its own owner.
		owner->set_pos(80, 90);
		keeper->process(lvl_);
		last = owner->midpoint();
		EXPECT_EQ(dynamic_cast<const circle_light&>(*keeper->lights()[0]).position(), last);
	}
	// The owner is gone: the light stays where it was and does not reach for it.
	keeper->process(lvl_);
	const circle_light& l = dynamic_cast<const circle_light&>(*keeper->lights()[0]);
	EXPECT_EQ(l.owner(), nullptr);
	EXPECT_EQ(l.position(), last);

	std::vector<variant> none;
	keeper->set_value("lights", variant(&none));
	EXPECT_TRUE(keeper->lights().empty());
}

TEST_F(custom_object_effects, a_fan_pushes_the_objects_around_it_but_not_itself)
{
	// Without collision areas the body rectangles are their objects' positions.
	const object_ptr fan(new custom_object("fan", 0, 0, true));
	const object_ptr leaf(new custom_object("leaf", 30, 40, true));
	run(*fan, "set(current_generator, radial_current(200, 100))");
	GTEST_ASSERT_TRUE(fan->get_current_generator());
	lvl_.set_active_chars({fan, leaf});

	int vx = 0, vy = 0;
	testing::internal::CaptureStderr();
	lvl_.get_current(*leaf, &vx, &vy);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "DO_CURRENT: 0,0 ~ 30,40: 100 x 0.428571,0.571429\n");
	EXPECT_EQ(vx, 42);
	EXPECT_EQ(vy, 57);

	// The fan's own current never acts on the fan, and a copy carries the same one.
	const object_ptr copy(new custom_object(*fan));
	EXPECT_EQ(copy->get_current_generator(), fan->get_current_generator());
	const object_ptr heavy_fan = character("type=\"leaf\"\nx=\"0\"\ny=\"0\"");
	heavy_fan->set_current_generator(fan->get_current_generator().get());
	lvl_.set_active_chars({heavy_fan});
	vx = vy = 0;
	lvl_.get_current(*heavy_fan, &vx, &vy);
	EXPECT_EQ(vx, 0);
	EXPECT_EQ(vy, 0);

	// The current is not part of the object's markup; setting null removes it.
	EXPECT_FALSE(fan->write_to_zml()->get_child("current_generator"));
	run(*fan, "set(current_generator, null())");
	EXPECT_FALSE(fan->get_current_generator());
}

} // namespace
