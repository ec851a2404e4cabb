// The programs' profile (kept in the registry on Windows): sections
// and keys as the programs name them, integers, strings and binary values,
// stored in an INI file in the user's config folder
// (~/.config/Quorivantel/<program>.ini, following XDG_CONFIG_HOME).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSettings;

namespace platform {

class Profile {
public:
    // The profile of a program ("Falvora", "Tovrelle", ...).
    explicit Profile(const std::string& program);
    // A profile in an explicit file (tests, tools).
    static Profile AtFile(const std::filesystem::path& file);
    ~Profile();
    Profile(Profile&&) noexcept;
    Profile& operator=(Profile&&) noexcept;

    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    bool WriteInt(const std::string& section, const std::string& key, int value);
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    // nullopt when the key is missing.
    std::optional<std::vector<std::uint8_t>> GetBinary(const std::string& section,
                                                       const std::string& key) const;
    bool WriteBinary(const std::string& section, const std::string& key,
                     const std::vector<std::uint8_t>& value);
    bool Contains(const std::string& section, const std::string& key) const;
    void Sync();
    std::filesystem::path FilePath() const;

private:
    Profile() = default;
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace platform
