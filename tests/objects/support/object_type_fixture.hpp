// A scratch game directory for object type tests: object and prototype files written in code, the type
// registry emptied before and after.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "objects/custom_object_type.hpp"
#include "objects_test_support.hpp"
#include "tests/core/support/scratch_cwd.hpp"

namespace objects_test
{

// "[custom_object]", the id, the body's lines, then one bare animation
// "normal" unless the body brings its own animations.
std::string object_text(const std::string& id, const std::string& body, bool add_animation = true);

class object_type_fixture : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		ensure_texture_manager();
		custom_object_type::clear_cache();
	}
	void TearDown() override { custom_object_type::clear_cache(); }

	// A file under "data/objects/" (the path may name subdirectories).
	void object_file(const std::string& path, const std::string& text) const
	{
		dir_.write("data/objects/" + path, text);
	}
	void prototype_file(const std::string& path, const std::string& text) const
	{
		dir_.write("data/object_prototypes/" + path, text);
	}
	// The object file "id.cfg" of object_text(id, body).
	void object(const std::string& id, const std::string& body, bool add_animation = true) const
	{
		object_file(id + ".cfg", object_text(id, body, add_animation));
	}

	test_support::scratch_cwd dir_;
};

} // namespace objects_test
