// The scopes that write object references into saved documents and resolve them when they are read back.
#include "zml/zml_formula_callable.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "core/asserts.hpp"
#include "zml/zml_node.hpp"

using game_logic::const_zml_serializable_formula_callable_ptr;

namespace {

typedef std::set<const_zml_serializable_formula_callable_ptr> object_set;

struct scope_record {
	object_set required;
	object_set written;
	// The id of each object met while writing, numbered from 1 in the order met:
	// what a document says depends only on what it holds, never on where its
	// objects happen to lie in memory, so that the same level saves to the same text.
	std::map<const void*, unsigned> ids;
};

// Saves and loads run on the thread that writes or completes a level; a
// loader thread reading a level must not see the main thread's records.
std::vector<scope_record>& scope_stack() {
	thread_local std::vector<scope_record> stack;
	return stack;
}

std::map<variant::object_id, game_logic::formula_callable_ptr>& serialized_objects() {
	thread_local std::map<variant::object_id, game_logic::formula_callable_ptr> registry;
	return registry;
}

void set_addr(const zml::node_ptr& node, const std::string& id) {
	ASSERT_LOG(node.get() != nullptr, "serialized object node is null");
	node->set_attr("_addr", zml::value(id, nullptr, -1));
}

}  // namespace

namespace {

std::string id_in(scope_record& record, const void* obj) {
	const auto found = record.ids.emplace(obj, unsigned(record.ids.size() + 1)).first;
	char buf[32];
	std::snprintf(buf, sizeof(buf), "0x%x", found->second);
	return buf;
}

}  // namespace

std::string object_id_text(const void* obj) {
	if(!scope_stack().empty()) {
		return id_in(scope_stack().back(), obj);
	}
	char buf[64];
	std::snprintf(buf, sizeof(buf), "%p", obj);
	return buf;
}

variant::object_id parse_object_id(const std::string& text) {
	// Unsigned so that no address, however high, saturates; the bits are kept.
	return static_cast<variant::object_id>(std::strtoull(text.c_str(), nullptr, 16));
}

namespace game_logic {

bool write_object_reference(const formula_callable& obj, std::string& out) {
	if(!zml_formula_callable_serialization_scope::is_active()) {
		return false;
	}
	const zml_serializable_formula_callable* serializable = dynamic_cast<const zml_serializable_formula_callable*>(&obj);
	if(serializable == nullptr) {
		return false;
	}
	out += "deserialize('";
	out += zml_formula_callable_serialization_scope::require_serialized_object(
	    const_zml_serializable_formula_callable_ptr(serializable));
	out += "')";
	return true;
}

}  // namespace game_logic

zml_formula_callable_serialization_scope::zml_formula_callable_serialization_scope() {
	scope_stack().push_back(scope_record());
}

zml_formula_callable_serialization_scope::~zml_formula_callable_serialization_scope() { scope_stack().pop_back(); }

bool zml_formula_callable_serialization_scope::is_active() { return !scope_stack().empty(); }

std::string zml_formula_callable_serialization_scope::require_serialized_object(
    const const_zml_serializable_formula_callable_ptr& obj) {
	ASSERT_LOG(!scope_stack().empty(),
	           "require_serialized_object() called when there is no zml_formula_callable_serialization_scope");
	const std::string id = object_id_text(obj.get());
	scope_stack().back().required.insert(obj);
	return id;
}

void zml_formula_callable_serialization_scope::register_serialized_object(
    const const_zml_serializable_formula_callable_ptr& obj, const zml::node_ptr& node) {
	ASSERT_LOG(!scope_stack().empty(),
	           "register_serialized_object() called when there is no zml_formula_callable_serialization_scope");
	scope_stack().back().written.insert(obj);
	set_addr(node, object_id_text(obj.get()));
}

zml::node_ptr zml_formula_callable_serialization_scope::write_objects() const {
	zml::node_ptr result(new zml::node("serialized_objects"));
	// Writing an object may require further objects (its own references);
	// passes go on until every required object has been written once. The
	// record is looked up afresh each time: a nested scope may grow the stack.
	const std::size_t record = scope_stack().size() - 1;
	object_set done = scope_stack()[record].written;
	for(;;) {
		// In the order of their ids, which every required object has.
		std::map<unsigned, const_zml_serializable_formula_callable_ptr> pending;
		for(const auto& obj : scope_stack()[record].required) {
			if(done.count(obj) == 0) {
				pending.emplace(scope_stack()[record].ids.at(obj.get()), obj);
			}
		}
		if(pending.empty()) {
			break;
		}
		for(const auto& entry : pending) {
			const const_zml_serializable_formula_callable_ptr& obj = entry.second;
			done.insert(obj);
			const zml::node_ptr node = obj->serialize_to_zml();
			set_addr(node, id_in(scope_stack()[record], obj.get()));
			result->add_child(node);
		}
	}
	return result;
}

zml_formula_callable_read_scope::zml_formula_callable_read_scope() {}

zml_formula_callable_read_scope::~zml_formula_callable_read_scope() {
	std::set<variant*> pending;
	swap_variants_loading(pending);
	auto& registry = serialized_objects();
	for(variant* placeholder : pending) {
		const game_logic::formula_callable_ptr& obj = registry[placeholder->as_object_loading_id()];
		*placeholder = variant(obj.get());
	}
	registry.clear();
}

void zml_formula_callable_read_scope::add_serialized_object(variant::object_id id,
                                                            const game_logic::formula_callable_ptr& obj) {
	serialized_objects()[id] = obj;
}

game_logic::formula_callable_ptr zml_formula_callable_read_scope::get_serialized_object(variant::object_id id) {
	return serialized_objects()[id];
}
