#pragma once
// The skin items of the message box, in its two descriptions: the question
// (OK and Cancel) and the notice (OK only). The box, the skin generator and
// the shipped-skin test all read these tables.

#include "skin/SkinItemTable.h"

#include <QString>
#include <QStringList>

namespace halvorn::items {

inline const QString QuestionSkin = QStringLiteral("skin_message.ini");
inline const QString NoticeSkin = QStringLiteral("skin_message_hint.ini");

inline const QString BoxTitle = QStringLiteral("Caption Title");
inline const QString BoxMessage = QStringLiteral("Caption Message");
inline const QString BoxSecondLine = QStringLiteral("Caption Message1");

enum class BoxAnswer { Ok, Cancel };

// The items that answer the box, in Tab order. OK may be spelled two ways;
// the close item answers like Cancel.
inline constexpr NamedItems<BoxAnswer, 4> BoxAnswers{{
    {BoxAnswer::Ok, "BUTTON_OK1"},
    {BoxAnswer::Ok, "BUTTON_OK"},
    {BoxAnswer::Cancel, "BUTTON_CANCEL"},
    {BoxAnswer::Cancel, "BUTTON_EXIT"},
}};

// The name of the answer at `index` of BoxAnswers.
inline QString BoxAnswerName(std::size_t index) {
    return QString::fromLatin1(BoxAnswers[index].name);
}

inline SkinItemTable QuestionSkinItems() {
    SkinItemTable t{QuestionSkin, {}};
    t.Add({BoxTitle, BoxMessage, BoxSecondLine});
    t.AddEither({BoxAnswerName(0), BoxAnswerName(1)});
    t.Add({BoxAnswerName(2), BoxAnswerName(3)});
    return t;
}

// A notice has nothing to cancel.
inline SkinItemTable NoticeSkinItems() {
    SkinItemTable t{NoticeSkin, {}};
    t.Add({BoxTitle, BoxMessage, BoxSecondLine});
    t.AddEither({BoxAnswerName(0), BoxAnswerName(1)});
    t.Add(BoxAnswerName(3));
    return t;
}

} // namespace halvorn::items
