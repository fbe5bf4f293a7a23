// The scratch object files of the object type tests.
#include "object_type_fixture.hpp"

namespace objects_test
{

std::string object_text(const std::string& id, const std::string& body, bool add_animation)
{
	std::string text = "[custom_object]\nid=\"" + id + "\"\n" + body;
	if (!text.empty() && text.back() != '\n') {
		text += "\n";
	}
	if (add_animation) {
		text += "[animation]\nid=\"normal\"\n[/animation]\n";
	}
	return text + "[/custom_object]\n";
}

} // namespace objects_test
