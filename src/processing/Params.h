// NAME=VALUE parameters of a processing step or an rmcalc operation.
//
// Every parameter is named (never positional). Names are matched with "-" and
// "_" taken as the same character. A value missing from the words takes the
// declared default; a parameter without a default must be given. Wrong words
// (unknown name, no "=", a name given twice, a value that is no number where
// one is read) throw UsageError: rmcalc turns it into its usage exit code.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace processing {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ParamInfo {
    std::string name;
    std::string defaultValue;  // used when the parameter is not given
    std::string meaning;       // one line for --list
    bool required = false;     // no default: must be given
    bool output = false;       // the path of a file the operation writes
};

class ParamValues {
public:
    ParamValues() = default;
    // Checks the words against the parameter descriptions (see above).
    static ParamValues Parse(const std::vector<std::string>& words,
                             const std::vector<ParamInfo>& infos);

    // True when the caller gave the parameter (a default does not count).
    bool Given(const std::string& name) const;
    // The given value, else the default; UsageError for a required one.
    std::string Text(const std::string& name) const;
    double Double(const std::string& name) const;
    float Float(const std::string& name) const;
    std::int32_t Int(const std::string& name) const;
    // "X,Y,..." integers; UsageError unless exactly `count` (count 0: any).
    std::vector<std::int32_t> IntList(const std::string& name, std::size_t count = 0) const;

    void Set(const std::string& name, const std::string& value);

private:
    const ParamInfo* Info(const std::string& name) const;
    std::vector<ParamInfo> m_infos;
    std::map<std::string, std::string> m_given;  // by normalised name
};

// The name with "_" written as "-".
std::string NormalisedName(const std::string& name);

}  // namespace processing
