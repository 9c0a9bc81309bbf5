#pragma once
// The program's settings store, for tests that change a setting.

#include <QSettings>

#include <functional>
#include <QString>

namespace apptest {

inline void withProgramSettings(const std::function<void(QSettings&)>& f)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Stolvex"), QStringLiteral("stolvex"));
    f(s);
    s.sync();
}
inline void setSetting(const char* key, const QString& value)
{
    withProgramSettings([&](QSettings& s) { s.setValue(QLatin1String(key), value); });
}
inline void clearSettings()
{
    withProgramSettings([](QSettings& s) { s.clear(); });
}

} // namespace apptest
