// An attribute's name: a handle to one copy of the name kept for the life of
// the program, so that an element's attribute array holds 8 bytes a name and
// frees nothing for it.
#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>

namespace zml {

namespace detail {
// The one copy of the name [data, data + size): the same object for equal
// bytes, on every thread, until exit. A game has a few hundred names.
const std::string* intern_name(const char* data, std::size_t size);
const std::string* empty_name() noexcept;
} // namespace detail

// Reads as the const std::string it stands for (a reference to it never
// dangles); equal names are the same handle.
class attr_name {
public:
	typedef std::string::size_type size_type;
	typedef std::string::const_iterator const_iterator;
	static const size_type npos = std::string::npos;

	attr_name() noexcept : text_(detail::empty_name()) {}
	attr_name(const std::string& name) : text_(detail::intern_name(name.data(), name.size())) {}
	attr_name(const char* name) : text_(detail::intern_name(name, std::strlen(name))) {}
	attr_name(const char* data, std::size_t size) : text_(detail::intern_name(data, size)) {}

	const std::string& str() const noexcept { return *text_; }
	operator const std::string&() const noexcept { return *text_; }

	size_type size() const noexcept { return text_->size(); }
	size_type length() const noexcept { return text_->size(); }
	bool empty() const noexcept { return text_->empty(); }
	const char* c_str() const noexcept { return text_->c_str(); }
	const char* data() const noexcept { return text_->data(); }
	const_iterator begin() const noexcept { return text_->begin(); }
	const_iterator end() const noexcept { return text_->end(); }
	char operator[](size_type n) const { return (*text_)[n]; }
	char front() const { return text_->front(); }
	char back() const { return text_->back(); }
	std::string substr(size_type pos = 0, size_type n = npos) const { return text_->substr(pos, n); }
	size_type find(const std::string& s, size_type pos = 0) const noexcept { return text_->find(s, pos); }
	size_type find(const char* s, size_type pos = 0) const { return text_->find(s, pos); }
	size_type find(char c, size_type pos = 0) const noexcept { return text_->find(c, pos); }
	size_type rfind(char c, size_type pos = npos) const noexcept { return text_->rfind(c, pos); }
	int compare(const std::string& s) const noexcept { return text_->compare(s); }
	int compare(size_type pos, size_type n, const std::string& s) const { return text_->compare(pos, n, s); }
	int compare(size_type pos, size_type n, const char* s) const { return text_->compare(pos, n, s); }

	// Equal names are one object.
	friend bool operator==(attr_name a, attr_name b) noexcept { return a.text_ == b.text_; }
	friend bool operator!=(attr_name a, attr_name b) noexcept { return a.text_ != b.text_; }
	friend bool operator<(attr_name a, attr_name b) noexcept { return a.text_ != b.text_ && *a.text_ < *b.text_; }
	friend bool operator>(attr_name a, attr_name b) noexcept { return b < a; }
	friend bool operator<=(attr_name a, attr_name b) noexcept { return !(b < a); }
	friend bool operator>=(attr_name a, attr_name b) noexcept { return !(a < b); }

#define QUILLBY_ZML_NAME_COMPARISON(op)                                                                                 \
	friend bool operator op(attr_name a, const std::string& b) noexcept { return *a.text_ op b; }                     \
	friend bool operator op(const std::string& a, attr_name b) noexcept { return a op * b.text_; }                    \
	friend bool operator op(attr_name a, const char* b) noexcept { return *a.text_ op b; }                            \
	friend bool operator op(const char* a, attr_name b) noexcept { return a op * b.text_; }
	QUILLBY_ZML_NAME_COMPARISON(==)
	QUILLBY_ZML_NAME_COMPARISON(!=)
	QUILLBY_ZML_NAME_COMPARISON(<)
	QUILLBY_ZML_NAME_COMPARISON(>)
	QUILLBY_ZML_NAME_COMPARISON(<=)
	QUILLBY_ZML_NAME_COMPARISON(>=)
#undef QUILLBY_ZML_NAME_COMPARISON

	friend std::string operator+(attr_name a, const std::string& b) { return *a.text_ + b; }
	friend std::string operator+(const std::string& a, attr_name b) { return a + *b.text_; }
	friend std::string operator+(attr_name a, const char* b) { return *a.text_ + b; }
	friend std::string operator+(const char* a, attr_name b) { return a + *b.text_; }
	friend std::string operator+(attr_name a, char b) { return *a.text_ + b; }
	friend std::string operator+(char a, attr_name b) { return a + *b.text_; }

	friend std::ostream& operator<<(std::ostream& out, attr_name a);

private:
	const std::string* text_;
};

} // namespace zml
