// Saving callables that refer to each other: references by id on write, placeholders resolved on read.
#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

namespace game_logic {

// A callable that can describe itself as a markup node, so that saved values
// may refer to it by id ("deserialize('" + id + "')").
class zml_serializable_formula_callable : public formula_callable {
public:
	explicit zml_serializable_formula_callable(bool has_self = false) : formula_callable(has_self) {}
	// A new node describing the object; never null.
	virtual zml::node_ptr serialize_to_zml() const = 0;
};

typedef boost::intrusive_ptr<zml_serializable_formula_callable> zml_serializable_formula_callable_ptr;
typedef boost::intrusive_ptr<const zml_serializable_formula_callable> const_zml_serializable_formula_callable_ptr;

}  // namespace game_logic

// The id text of an object. While a serialization scope is active, the scope's
// number for it in hexadecimal ("0x1", "0x2", ... in the order objects are met),
// so that a document's ids depend only on what it holds; otherwise its address
// as "%p" writes it.
std::string object_id_text(const void* obj);
// The numeric id of an id text: the text read as a base-16 number (blanks, a
// sign and "0x" allowed; no digits give 0), all 64 bits of it kept.
variant::object_id parse_object_id(const std::string& text);

// While one exists, object values written in formula syntax become references
// and the objects they name are collected; write_objects then emits those the
// caller did not write itself. Scopes nest; each works on its own record.
class zml_formula_callable_serialization_scope {
public:
	zml_formula_callable_serialization_scope();
	~zml_formula_callable_serialization_scope();
	zml_formula_callable_serialization_scope(const zml_formula_callable_serialization_scope&) = delete;
	zml_formula_callable_serialization_scope& operator=(const zml_formula_callable_serialization_scope&) = delete;

	static bool is_active();
	// Records that the object must be written; returns its id text.
	static std::string require_serialized_object(const game_logic::const_zml_serializable_formula_callable_ptr& obj);
	// Records that the caller wrote the object as node, and marks the node with "_addr".
	static void register_serialized_object(const game_logic::const_zml_serializable_formula_callable_ptr& obj,
	                                       const zml::node_ptr& node);

	// A "serialized_objects" node holding every required object not written by
	// the caller, in the order they were first met. Objects first required while
	// these are written are written too.
	zml::node_ptr write_objects() const;
};

// While one exists, objects being built from a saved document are registered
// under their ids; when it ends, every placeholder left by "deserialize"
// becomes the object registered under its id (or null). One at a time.
class zml_formula_callable_read_scope {
public:
	zml_formula_callable_read_scope();
	~zml_formula_callable_read_scope();
	zml_formula_callable_read_scope(const zml_formula_callable_read_scope&) = delete;
	zml_formula_callable_read_scope& operator=(const zml_formula_callable_read_scope&) = delete;

	static void add_serialized_object(variant::object_id id, const game_logic::formula_callable_ptr& obj);
	// Null when nothing is registered under the id (the id is then entered empty).
	static game_logic::formula_callable_ptr get_serialized_object(variant::object_id id);
};
