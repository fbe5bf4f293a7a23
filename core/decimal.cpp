// Text form and wrapping arithmetic of decimal fixed-point numbers.
#include "core/decimal.hpp"

#include <cstdio>
#include <ostream>

#include "core/asserts.hpp"

namespace {

// Signed 32-bit wrap-around without relying on undefined signed overflow.
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))); }

} // namespace

decimal decimal::from_int(std::int32_t n) { return decimal(wrap32(static_cast<std::int64_t>(n) * scale)); }

void decimal::append_to(std::string& out) const
{
	// The magnitude is taken in 64 bits so that the most negative raw value
	// is written correctly too.
	const std::int64_t raw = value_;
	const std::int64_t magnitude = raw < 0 ? -raw : raw;
	char buf[32];
	std::snprintf(buf, sizeof(buf), "%s%lld.%03lld", raw < 0 ? "-" : "", static_cast<long long>(magnitude / scale),
	              static_cast<long long>(magnitude % scale));
	out += buf;
}

std::string decimal::to_string() const
{
	std::string result;
	append_to(result);
	return result;
}

decimal decimal::operator-() const { return decimal(wrap32(-static_cast<std::int64_t>(value_))); }

decimal operator+(decimal a, decimal b) { return decimal(wrap32(static_cast<std::int64_t>(a.value_) + b.value_)); }

decimal operator-(decimal a, decimal b) { return decimal(wrap32(static_cast<std::int64_t>(a.value_) - b.value_)); }

decimal operator*(decimal a, decimal b)
{
	return decimal(wrap32(static_cast<std::int64_t>(a.value_) * b.value_ / decimal::scale));
}

decimal operator/(decimal a, decimal b)
{
	ASSERT_LOG(b.value_ != 0, "decimal division by zero");
	return decimal(wrap32(static_cast<std::int64_t>(a.value_) * decimal::scale / b.value_));
}

std::ostream& operator<<(std::ostream& s, decimal d) { return s << d.to_string(); }
