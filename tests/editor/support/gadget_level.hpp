// A fixture object type whose editor variables cover every kind, and a level holding one of them beside
// labelled and unnamed objects, for the property panel's tests.
#pragma once

#include <string>

namespace editor_test
{

// "data/objects/props/edit_gadget.cfg": category "fixtures"; "steps" 3 (a number),
// "awake" (boolean, 0), "partner" (label of this level), "motto" (text, 'hi'),
// "far_friend" (label of the level named by "far_level"), "far_level" (level,
// 'edit-far.cfg'), "bag" (a number kind holding a list), "turn_x" (x).
inline const char* gadget_type()
{
	return "[custom_object]\nid=\"edit_gadget\"\n"
	       "[editor_info]\ncategory=\"fixtures\"\nhelp=\"A test gadget.\"\n"
	       "[var]\nname=\"steps\"\n[/var]\n"
	       "[var]\nname=\"awake\"\ntype=\"boolean\"\n[/var]\n"
	       "[var]\nname=\"partner\"\ntype=\"label\"\n[/var]\n"
	       "[var]\nname=\"motto\"\ntype=\"text\"\n[/var]\n"
	       "[var]\nname=\"far_friend\"\ntype=\"label\"\ninfo=\"far_level\"\n[/var]\n"
	       "[var]\nname=\"far_level\"\ntype=\"level\"\n[/var]\n"
	       "[var]\nname=\"bag\"\n[/var]\n"
	       "[var]\nname=\"turn_x\"\ntype=\"x\"\n[/var]\n"
	       "[/editor_info]\n"
	       "[vars]\nsteps=\"3\"\nawake=\"0\"\nmotto=\"'hi'\"\nfar_level=\"'edit-far.cfg'\"\nbag=\"[1, 2]\"\n"
	       "turn_x=\"40\"\n[/vars]\n"
	       "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
	       "[/custom_object]\n";
}

// A level "edit-NAME.cfg" with the characters given (a gadget labelled "gadget"
// first, unless told otherwise).
inline std::string level_with(const std::string& id, const std::string& characters)
{
	return "[level]\nid=\"" + id +
	       "\"\ndimensions=\"0,0,799,599\"\n[tile_map]\nx=\"0\"\ny=\"0\"\nzorder=\"0\"\ntiles=\"\n,,,\n,,,\n"
	       "g,g,g,g\"\n[/tile_map]\n" +
	       characters + "[/level]\n";
}

inline std::string character(const std::string& type, int x, const std::string& label)
{
	return "[character]\ntype=\"" + type + "\"\nx=\"" + std::to_string(x) + "\"\ny=\"32\"\n" +
	       (label.empty() ? std::string() : "label=\"" + label + "\"\n") + "[/character]\n";
}

} // namespace editor_test
