// The truth set's documents in Arabic, set right to left in its joining
// forms, and in Hebrew and Armenian.

#include "truth_recipes.h"

namespace orvessa::testing::truth {

namespace {

// Takes the paragraph by value and returns it with rtl set, so it can wrap a prose() call inline.
Paragraph right_to_left(Paragraph p)
{
    p.rtl = true;
    return p;
}

// One DejaVu Sans paragraph set right to left. Per its about line the glyphs are presentation
// forms and lam-alef ligatures, so the goal is only nothing_wrong.
Recipe arabic()
{
    return {"arabic",
            "Arabic, DejaVu Sans presentation forms drawn right to left in visual order, lam-alef ligatures, /Lang ar",
            TruthGoal::nothing_wrong,
            "ar",
            {{kDejaVu + "DejaVuSans.ttf"}},
            {right_to_left(prose(
                12, 0,
                U"في صباح يوم الجمعة خرج أهل المدينة إلى السوق القديم لشراء الخبز والفاكهة. كان الجو لطيفا "
                U"والشمس دافئة، وجلس الشيوخ في المقهى يتحدثون عن المطر الذي تأخر هذا العام. وفي المساء اجتمعت "
                U"العائلة حول المائدة، وحكى الجد قصة طويلة عن رحلته الأولى إلى البحر، فضحك الأطفال وطلبوا منه أن "
                U"يعيدها مرة أخرى."))}};
}

// Font 0, the Bold heading face, maps truly, and font 1, the body face, keeps Maps::nothing. Under
// default options build() therefore counts only the 13 point heading's characters as readable, not
// the 11 point body's.
Recipe armenian()
{
    return {"armenian",
            "Armenian: DejaVu Sans, the heading in DejaVu Sans Bold with a right ToUnicode, no /Lang",
            TruthGoal::reads_right,
            "",
            {{kDejaVu + "DejaVuSans-Bold.ttf", Maps::truth}, {kDejaVu + "DejaVuSans.ttf"}},
            {prose(13, 0, U"Գյուղի դպրոցը"),
             prose(11, 1,
                   U"Մեր գյուղի դպրոցը կառուցվել է հարյուր տարի առաջ՝ քարից և փայտից։ Ամեն առավոտ երեխաները "
                   U"գալիս են ճանապարհով, որն անցնում է այգիների միջով։ Ուսուցիչը սիրում է պատմել հին "
                   U"ժամանակների մասին, իսկ աշակերտները լսում են ուշադրությամբ։ Ձմռանը, երբ ձյունը ծածկում է "
                   U"լեռները, դասերը սկսվում են ավելի ուշ, և բոլորը տաք թեյ են խմում վառարանի մոտ։",
                   8)}};
}

// Liberation Sans with the paragraph right to left; unlike the Arabic document, the goal is
// reads_right.
Recipe hebrew()
{
    return {"hebrew",
            "Hebrew: Liberation Sans drawn right to left in visual order, no /Lang",
            TruthGoal::reads_right,
            "",
            {{kLiberation + "LiberationSans-Regular.ttf"}},
            {right_to_left(prose(
                12, 0,
                U"בבוקר יום ראשון פתחה הספרייה העירונית את שעריה אחרי שיפוץ ארוך. הילדים רצו אל פינת הקריאה "
                U"החדשה, וההורים התיישבו ליד החלונות הגדולים. הספרנית סיפרה שהאוסף גדל מאוד בשנה האחרונה, "
                U"ושבקרוב יתקיימו בה גם ערבי שירה ומפגשים עם סופרים. בערב נשארו רבים לשתות קפה בחצר ולשוחח על "
                U"הספרים שקראו."))}};
}

} // namespace

// Builds the three recipes afresh, in this order, each with in_test at its default true.
std::vector<Recipe> rtl_and_unread_recipes()
{
    return {arabic(), armenian(), hebrew()};
}

} // namespace orvessa::testing::truth
