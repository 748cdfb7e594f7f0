// Texts cross between the model and Qt in the system's 8-bit encoding, the locale's.
#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

inline QString ToQ(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQ(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

// A file name as the file system wants it.
inline std::string FileNameOf(const QString& name) {
  return QFile::encodeName(name).toStdString();
}
