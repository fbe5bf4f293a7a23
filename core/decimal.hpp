// Fixed-point numbers with exactly three decimal places, as formulas compute them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// Held as one signed 32-bit raw value equal to the number times 1000 (9.876 is
// 9876). Arithmetic wraps in 32 bits like the formula language's integers;
// products and quotients go through a 64-bit intermediate.
class decimal {
public:
	static constexpr std::int32_t scale = 1000;

	constexpr decimal() : value_(0) {}
	static constexpr decimal from_raw_value(std::int32_t raw) { return decimal(raw); }
	// n times 1000, keeping the low 32 bits of the product.
	static decimal from_int(std::int32_t n);

	constexpr std::int32_t value() const { return value_; }
	// The integer part, truncated toward zero.
	constexpr std::int32_t as_int() const { return value_ / scale; }
	double as_double() const { return value_ * 0.001; }

	// The text form: the magnitude's integer part, ".", three digits, with a
	// leading minus sign for a negative value (9.876, 0.500, -1.500).
	std::string to_string() const;
	void append_to(std::string& out) const;

	decimal operator-() const;
	friend decimal operator+(decimal a, decimal b);
	friend decimal operator-(decimal a, decimal b);
	friend decimal operator*(decimal a, decimal b);
	// The divisor must not be zero (the caller reports division by zero).
	friend decimal operator/(decimal a, decimal b);

	friend constexpr bool operator==(decimal a, decimal b) { return a.value_ == b.value_; }
	friend constexpr bool operator!=(decimal a, decimal b) { return a.value_ != b.value_; }
	friend constexpr bool operator<(decimal a, decimal b) { return a.value_ < b.value_; }
	friend constexpr bool operator<=(decimal a, decimal b) { return a.value_ <= b.value_; }
	friend constexpr bool operator>(decimal a, decimal b) { return a.value_ > b.value_; }
	friend constexpr bool operator>=(decimal a, decimal b) { return a.value_ >= b.value_; }

private:
	explicit constexpr decimal(std::int32_t raw) : value_(raw) {}
	std::int32_t value_;
};

std::ostream& operator<<(std::ostream& s, decimal d);
