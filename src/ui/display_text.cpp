#include "ui/display_text.hpp"

namespace vantorel {

QString one_line(QString text) {
    text.replace(QChar(0x2028), QLatin1Char(' '));
    text.replace(QChar(0x2029), QLatin1Char(' '));
    return text;
}

QString menu_label(QString text) {
    return one_line(std::move(text)).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace vantorel
