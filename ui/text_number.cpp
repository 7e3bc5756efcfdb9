// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace ui {

namespace {

// The set is fixed: a space outside it, such as U+00A0, is kept and ends the number.
bool isblank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x3000);
}

// ASCII digits only, so the casts to char in textvalue lose nothing; digits of other scripts end
// the number.
bool isdigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

double textvalue(const QString& text) {
    // The characters that count, blanks left out.
    QString s;
    // Blanks go before parsing starts, so "1 000" reads as 1000 and "- 5" as -5.
    s.reserve(text.size());
    for (const QChar c : text) {
        if (!isblank(c)) {
            s.append(c);
        }
    }
    std::string number;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        // Only a minus is copied, because from_chars rejects a leading plus.
        if (s[i] == u'-') {
            number += '-';
        }
        ++i;
    }
    bool digits = false;
    while (i < s.size() && isdigit(s[i])) {
        number += static_cast<char>(s[i++].unicode());
        digits = true;
    }
    if (i < s.size() && s[i] == u'.') {
        ++i;
        std::string fraction;
        while (i < s.size() && isdigit(s[i])) {
            fraction += static_cast<char>(s[i++].unicode());
        }
        // A point with no digits after it is dropped: "5." gives "5", while "." alone leaves
        // digits false and returns 0.
        if (!fraction.empty()) {
            number += '.';
            number += fraction;
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
        // The exponent is scanned with its own index and joined on only once it has a digit, so
        // "2e+" still reads as 2.
        qsizetype j = i + 1;
        // Always lowercase, whichever case was typed, as the range check below searches for 'e'.
        std::string exponent = "e";
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) {
            exponent += static_cast<char>(s[j++].unicode());
        }
        bool expdigits = false;
        while (j < s.size() && isdigit(s[j])) {
            exponent += static_cast<char>(s[j++].unicode());
            expdigits = true;
        }
        if (expdigits) {
            number += exponent;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large in magnitude, or too small: from_chars leaves value unset.
        const bool negative = number.front() == '-';
        const auto e = number.find('e');
        const bool large = e != std::string::npos && number[e + 1] != '-';
        if (large) {
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        }
        return 0.0;
    }
    return value;
}

int roundhalfeven(double value) {
    // NaN fails both comparisons below and would reach the cast to int, which is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // Clamping comes before the cast for the same reason; an infinity from textvalue, as for
    // "1e400", ends here as the int maximum.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double result = lower;
    // floor rounds downwards for negatives too, so -2.5 gives lower -3 and fraction 0.5; fmod
    // returns -1, hence the test against zero rather than 1, and the result is -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) {
        result = lower + 1.0;
    }
    return static_cast<int>(result);
}

}  // namespace ui
