/*
 * Keeps a program's named settings in an INI file through QSettings. The typed accessors join
 * section and key into one slash-separated name. Reads of a missing entry give a default or
 * nullopt, and writes answer with the status QSettings holds afterwards.
 */
#include "platform/Profile.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace platform {
namespace {
// QSettings splits names at the slash, so section "View" with key "Zoom" is stored as Zoom in the
// [View] group.
QString Key(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section) + "/" + QString::fromStdString(key);
}

// A variable set to empty text counts as unset; taken as it is, it would give a path relative to
// the working directory.
std::filesystem::path ConfigFolder()
{
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        return std::filesystem::path(x);
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".config";
    return "/tmp";
}
}  // namespace

Profile::Profile(const std::string& program)
{
    const auto file = ConfigFolder() / "Quorivantel" / (program + ".ini");
    m_settings = std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat);
}

Profile Profile::AtFile(const std::filesystem::path& file)
{
    // The private constructor leaves m_settings null, and every accessor dereferences it, so it is
    // filled before the object is handed out.
    Profile p;
    p.m_settings = std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat);
    return p;
}

// Defaulted here, where QSettings is a complete type; with the header's forward declaration alone
// the unique_ptr could not delete it.
Profile::~Profile() = default;
Profile::Profile(Profile&&) noexcept = default;
Profile& Profile::operator=(Profile&&) noexcept = default;

int Profile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    bool ok = false;
    // A missing entry and text that is no integer both clear ok and give the default, while a
    // stored 0 comes back as 0.
    const int v = m_settings->value(Key(section, key)).toInt(&ok);
    return ok ? v : defaultValue;
}

bool Profile::WriteInt(const std::string& section, const std::string& key, int value)
{
    m_settings->setValue(Key(section, key), value);
    // QSettings writes the file later, so this reports errors met so far, not that the value is on
    // disk; Sync() forces the write.
    return m_settings->status() == QSettings::NoError;
}

std::string Profile::GetString(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const
{
    const QVariant v = m_settings->value(Key(section, key));
    if (!v.isValid())
        return defaultValue;
    return v.toString().toStdString();
}

bool Profile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    m_settings->setValue(Key(section, key), QString::fromStdString(value));
    return m_settings->status() == QSettings::NoError;
}

std::optional<std::vector<std::uint8_t>> Profile::GetBinary(const std::string& section,
                                                            const std::string& key) const
{
    const QVariant v = m_settings->value(Key(section, key));
    if (!v.isValid())
        return std::nullopt;
    const QByteArray b = v.toByteArray();
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

bool Profile::WriteBinary(const std::string& section, const std::string& key,
                          const std::vector<std::uint8_t>& value)
{
    m_settings->setValue(Key(section, key),
                         QByteArray(reinterpret_cast<const char*>(value.data()), qsizetype(value.size())));
    return m_settings->status() == QSettings::NoError;
}

bool Profile::Contains(const std::string& section, const std::string& key) const
{
    return m_settings->contains(Key(section, key));
}

void Profile::Sync() { m_settings->sync(); }

std::filesystem::path Profile::FilePath() const { return m_settings->fileName().toStdString(); }

}  // namespace platform
