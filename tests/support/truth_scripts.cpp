// The truth set's documents in Cyrillic, Greek and Chinese: the same prose
// with and without the catalog's /Lang, and a heading in a font that maps.

#include "truth_recipes.h"

namespace orvessa::testing::truth {

namespace {

// Body text shared by both Russian recipes, so the pair differs only in name, /Lang and about
// line.
constexpr std::u32string_view kRussian =
    U"Отчёт о проверке архива показал, что за последние десять лет большая часть документов хранилась в "
    U"хороших условиях. Однако в подвальном помещении были обнаружены следы сырости, и несколько папок с "
    U"письмами начала прошлого века пришлось отправить на реставрацию. Сотрудники предложили перенести самые "
    U"ценные материалы на второй этаж, установить новые стеллажи и регулярно измерять влажность воздуха. "
    U"Директор поддержал это решение и попросил подготовить подробный план работ к концу месяца. Кроме того, "
    U"решено оцифровать журналы посещений, чтобы исследователи могли заказывать нужные дела заранее.";

// The about line names the /Lang or says there is none: russian("russian-lang", "ru-RU") gives
// "Russian, Liberation Serif and Sans Bold, /Lang ru-RU", and an empty lang gives ", no /Lang" and
// leaves the catalog without one. Font 0 is the Bold heading face and font 1 the Serif body face.
Recipe russian(const std::string &name, const std::string &lang)
{
    return {name,
            "Russian, Liberation Serif and Sans Bold" + (lang.empty() ? std::string(", no /Lang") : ", /Lang " + lang),
            TruthGoal::reads_right,
            lang,
            {{kLiberation + "LiberationSans-Bold.ttf"}, {kLiberation + "LiberationSerif-Regular.ttf"}},
            {prose(13, 0, U"Протокол заседания учёного совета"), prose(11, 1, kRussian, 8)}};
}

// Body text shared by both Greek recipes, as kRussian is for the Russian pair.
constexpr std::u32string_view kGreek =
    U"Το καλοκαίρι η γιαγιά μου ζούσε σε ένα μικρό χωριό ψηλά στο βουνό. Κάθε πρωί ξυπνούσε πριν από τον "
    U"ήλιο, άναβε τη φωτιά και έφτιαχνε καφέ στο μπρίκι. Τα παιδιά της γειτονιάς έρχονταν στην αυλή της για "
    U"να ακούσουν ιστορίες για λύκους, για βοσκούς και για το μεγάλο χιόνι του χειμώνα. Το απόγευμα "
    U"πηγαίναμε μαζί στη βρύση να γεμίσουμε τις στάμνες, και εκείνη μου έδειχνε τα βότανα που φύτρωναν "
    U"δίπλα στο μονοπάτι: θυμάρι, ρίγανη και φασκόμηλο. Όταν έπεφτε το σκοτάδι, καθόμασταν στο μπαλκόνι και "
    U"μετρούσαμε τα αστέρια μέχρι να μας πάρει ο ύπνος.";

// Follows russian(): font 0, DejaVu Sans Bold, sets the 13 point heading, and font 1, DejaVu
// Serif, sets the body 8 points below it.
Recipe greek(const std::string &name, const std::string &lang)
{
    return {name,
            "Greek, DejaVu Serif and Sans Bold" + (lang.empty() ? std::string(", no /Lang") : ", /Lang " + lang),
            TruthGoal::reads_right,
            lang,
            {{kDejaVu + "DejaVuSans-Bold.ttf"}, {kDejaVu + "DejaVuSerif.ttf"}},
            {prose(13, 0, U"Το χωριό στο βουνό"), prose(11, 1, kGreek, 8)}};
}

// Only font 0 carries Maps::truth. Under default options the heading's characters are therefore
// readable before a repair, and every body character has to come from the repair.
Recipe greek_mapped_heading()
{
    return {"greek-heading-maps",
            "Greek, no /Lang: the heading in DejaVu Sans Bold with a right ToUnicode, the body in Liberation Sans "
            "without",
            TruthGoal::reads_right,
            "",
            {{kDejaVu + "DejaVuSans-Bold.ttf", Maps::truth}, {kLiberation + "LiberationSans-Regular.ttf"}},
            {prose(14, 0, U"Ανακοίνωση του δημοτικού συμβουλίου"),
             prose(10, 1,
                   U"Ενημερώνουμε τους κατοίκους ότι από τη Δευτέρα θα ξεκινήσουν εργασίες αποκατάστασης στην "
                   U"κεντρική πλατεία. Κατά τη διάρκεια των έργων η λαϊκή αγορά θα μεταφερθεί προσωρινά στον δρόμο "
                   U"πίσω από το σχολείο. Ζητούμε την κατανόηση όλων για την ταλαιπωρία και ευχαριστούμε εκ των "
                   U"προτέρων τους επαγγελματίες της περιοχής για τη συνεργασία τους. Για περισσότερες πληροφορίες "
                   U"μπορείτε να επικοινωνήσετε με το γραφείο του δημάρχου κάθε πρωί.",
                   8)}};
}

// The markers switch fonts inside one paragraph. "…与{1}iPhone{0}竞争…" becomes a font 0 span ending
// in 与, a font 1 span "iPhone", and a font 0 span from 竞争 on.
Recipe chinese()
{
    // Its Latin words and digits in a Latin font, as Chinese word processors set them.
    Paragraph p = prose(11, 0,
                        U"昨天下午，我们在公司会议室讨论了新产品的发布计划。市场部的同事介绍说，这款手机将与{1}iPhone{0}"
                        U"竞争，价格会更低，电池也更耐用。会议记录已经上传到{1}www.example.com{0}，大家可以随时查看。"
                        U"发布时间定在{1}2011-09-13 15:10{0}，届时请所有人准时参加。技术部还需要在下周五之前完成测试，"
                        U"并把问题清单发给项目经理。另外，财务部提醒大家，本月的报销单必须在二十五号以前交齐，否则只能"
                        U"推迟到下个月处理。");
    // prose() never sets cjk, so each CJK recipe sets it on its own paragraph.
    p.cjk = true;
    return {"chinese",
            "Simplified Chinese in Droid Sans Fallback, its Latin words and digits in Liberation Sans, no /Lang",
            TruthGoal::reads_right,
            "",
            {{kDroid + "DroidSansFallbackFull.ttf"}, {kLiberation + "LiberationSans-Regular.ttf"}},
            {p}};
}

// Traditional characters, most of which have a simplified form that the
// simplified model reads them as; set in a Ming face, so that the glyphs
// are not the reference face's own.
Recipe chinese_traditional()
{
    // One paragraph in one font with no markers; cjk is set on it before it goes into the Recipe.
    Paragraph p = prose(11, 0,
                        U"圖書館從下個月開始延長開放時間，週末也會開放到晚上九點。館長表示，這項決定是根據讀者的"
                        U"意見調查做出的，許多學生希望考試期間能有更多地方安靜讀書。新的電腦區已經裝好，共有三十臺"
                        U"機器，可以免費上網和列印資料。借書的規則沒有改變，每人最多可以借十本書，期限為兩個星期。"
                        U"館方也提醒大家，請不要在閱覽室裡飲食或大聲講電話，以免影響別人。");
    p.cjk = true;
    return {"chinese-traditional",
            "Traditional Chinese in AR PL Mingti2L, no /Lang",
            TruthGoal::reads_right,
            "",
            {{kArphic + "bsmi00lp.ttf"}},
            {p}};
}

} // namespace

// Seven recipes in this order, each with in_test at its default true; each document with a /Lang
// comes before its twin without one.
std::vector<Recipe> script_recipes()
{
    return {russian("russian-lang", "ru-RU"), russian("russian", ""), greek("greek-lang", "el-GR"), greek("greek", ""),
            greek_mapped_heading(), chinese(), chinese_traditional()};
}

} // namespace orvessa::testing::truth
