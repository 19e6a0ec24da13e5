#pragma once
// Texts between the core and Qt. Every text of the core is UTF-8; the core's multi-line
// texts end their lines with CR LF, where Qt's text boxes hold plain line feeds.

#include <QString>
#include <string>
#include <string_view>

namespace marvane {

// A core text for Qt, and a Qt text for the core.
inline QString QtText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string CoreText(const QString& s) { return s.toUtf8().toStdString(); }

// A core text for a text box: CR LF becomes LF.
inline QString LinesFromCore(std::string_view text) {
  return QtText(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
// A text box's text for the core: LF becomes CR LF.
inline std::string LinesToCore(QString text) { return CoreText(text.replace(QChar('\n'), QStringLiteral("\r\n"))); }

}  // namespace marvane
