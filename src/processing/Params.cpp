/*
 * Turns NAME=VALUE words into a checked map of texts and converts a value only when it is read.
 * Parse checks names against the descriptions, while the typed readers all get their text through
 * Text, which chooses between given value and default. A malformed number therefore surfaces at
 * the read, not in Parse.
 */
#include "processing/Params.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace processing {

std::string NormalisedName(const std::string& name)
{
    std::string n = name;
    for (char& c : n)
        if (c == '_')
            c = '-';
    return n;
}

ParamValues ParamValues::Parse(const std::vector<std::string>& words,
                               const std::vector<ParamInfo>& infos)
{
    ParamValues p;
    p.m_infos = infos;
    for (const std::string& w : words) {
        // Only the first "=" separates, so a value may contain more of them: "file=a=b" gives the
        // value "a=b". An empty value is accepted here.
        const auto eq = w.find('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError("parameter '" + w + "' is not NAME=VALUE");
        const std::string name = NormalisedName(w.substr(0, eq));
        if (!p.Info(name))
            throw UsageError("unknown parameter '" + w.substr(0, eq) + "'");
        // The test uses the normalised name, so "first-frame" and "first_frame" count as the same
        // parameter given twice.
        if (p.m_given.count(name))
            throw UsageError("parameter '" + w.substr(0, eq) + "' given twice");
        p.m_given[name] = w.substr(eq + 1);
    }
    return p;
}

// The pointer leads into m_infos and is valid only as long as this object keeps that list.
const ParamInfo* ParamValues::Info(const std::string& name) const
{
    const std::string n = NormalisedName(name);
    for (const ParamInfo& s : m_infos)
        if (NormalisedName(s.name) == n)
            return &s;
    return nullptr;
}

bool ParamValues::Given(const std::string& name) const
{
    return m_given.count(NormalisedName(name)) != 0;
}

std::string ParamValues::Text(const std::string& name) const
{
    // A given value is taken before the descriptions are consulted, so one stored by Set is found
    // even for an undeclared name.
    const auto it = m_given.find(NormalisedName(name));
    if (it != m_given.end())
        return it->second;
    const ParamInfo* s = Info(name);
    if (!s)
        throw UsageError("no parameter '" + name + "'");
    if (s->required)
        throw UsageError("parameter '" + name + "' must be given");
    return s->defaultValue;
}

double ParamValues::Double(const std::string& name) const
{
    const std::string t = Text(name);
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The end check rejects trailing text such as "12ms"; the finite check rejects "nan", "inf"
    // and overflow such as "1e999".
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v))
        throw UsageError("parameter '" + name + "' needs a number, not '" + t + "'");
    return v;
}

float ParamValues::Float(const std::string& name) const
{
    const double v = Double(name);
    // The bound lies just under the largest float, so the narrowing cannot produce infinity.
    if (std::fabs(v) > 3.4e38)
        throw UsageError("parameter '" + name + "' is out of range");
    return float(v);
}

namespace {

std::int32_t ParseInt(const std::string& t, const std::string& name)
{
    // strtoll sets errno only on failure, so an old ERANGE would make a good number look out of
    // range.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || end != t.c_str() + t.size() || errno == ERANGE || v < INT32_MIN ||
        v > INT32_MAX)
        throw UsageError("parameter '" + name + "' needs a whole number, not '" + t + "'");
    return std::int32_t(v);
}

}  // namespace

std::int32_t ParamValues::Int(const std::string& name) const
{
    return ParseInt(Text(name), name);
}

std::vector<std::int32_t> ParamValues::IntList(const std::string& name, std::size_t count) const
{
    const std::string t = Text(name);
    std::vector<std::int32_t> out;
    std::size_t at = 0;
    while (true) {
        const auto comma = t.find(',', at);
        // An empty item, as in "1,,2" or after a trailing comma, reaches ParseInt as empty text
        // and throws.
        out.push_back(ParseInt(t.substr(at, comma == std::string::npos ? std::string::npos
                                                                        : comma - at),
                               name));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    if (count && out.size() != count)
        throw UsageError("parameter '" + name + "' needs " + std::to_string(count) +
                         " numbers separated by ','");
    return out;
}

void ParamValues::Set(const std::string& name, const std::string& value)
{
    // Overwrites without checking the name against the descriptions.
    m_given[NormalisedName(name)] = value;
}

}  // namespace processing
