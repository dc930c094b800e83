#include "settings/Languages.h"

namespace halvorn {

namespace {
std::optional<LanguageList> g_current;
}

QString LanguageText(int) {
    return {};
}
QString LanguageTextOf(LanguageList, int) {
    return {};
}
LanguageCharset CharsetOf(LanguageList) {
    return LanguageCharset::Default;
}
std::optional<LanguageList> CurrentLanguageList() {
    return g_current;
}
void SetCurrentLanguageList(std::optional<LanguageList> list) {
    g_current = list;
}
std::optional<LanguageList> ListForLocale(const QLocale&) {
    return LanguageList::English;
}
void ChooseLanguageList(int, const QLocale&) {
    g_current = LanguageList::English;
}
std::vector<OfferedLanguage> OfferedLanguages() {
    return {};
}
int VisibleLanguageCount() {
    return 2;
}

} // namespace halvorn
