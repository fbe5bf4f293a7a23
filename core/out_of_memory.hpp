// Running out of memory, told with what was being done when it ran out.
#pragma once

#include <memory>
#include <new>
#include <string>

// A std::bad_alloc still, so that what handles running out of memory handles this too. what() is
// "out of memory while " and what was being done; copies share the message and cannot fail. The first
// (innermost) handler that knows what was being done names it, and the ones outside pass it on as it is.
class out_of_memory : public std::bad_alloc
{
  public:
	explicit out_of_memory(const std::string& doing)
	    : message_(std::make_shared<const std::string>("out of memory while " + doing))
	{
	}
	const char* what() const noexcept override { return message_->c_str(); }

  private:
	std::shared_ptr<const std::string> message_;
};
