// Base of every intrusively counted class: objects held by boost::intrusive_ptr.
#pragma once

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

// An object made with a count of 0; whoever takes the first reference owns it,
// and the release that brings the count back to 0 destroys it through the
// virtual destructor. The count is unsynchronised: one thread at a time.
class reference_counted_object {
public:
	reference_counted_object() : count_(0) {}
	// A copy is a new object: it starts without references of its own.
	reference_counted_object(const reference_counted_object&) : count_(0) {}
	reference_counted_object& operator=(const reference_counted_object&) { return *this; }
	virtual ~reference_counted_object() {}

	void add_ref() const { ++count_; }
	void dec_ref() const
	{
		if (--count_ == 0) {
			delete this;
		}
	}

	std::int32_t refcount() const { return count_; }

private:
	mutable std::int32_t count_;
};

inline void intrusive_ptr_add_ref(const reference_counted_object* obj) { obj->add_ref(); }
inline void intrusive_ptr_release(const reference_counted_object* obj) { obj->dec_ref(); }

typedef boost::intrusive_ptr<reference_counted_object> object_ptr;
typedef boost::intrusive_ptr<const reference_counted_object> const_object_ptr;
