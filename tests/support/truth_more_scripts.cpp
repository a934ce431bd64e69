// The truth set's documents of signs in a text font, stacked marks, one
// font that carries two scripts, the scripts of Debian's other models, and
// one that no model reads.

#include "truth_recipes.h"

namespace orvessa::testing::truth {

namespace {

// Directory of the Thai faces; only thai() uses it.
const std::string kTlwg = "/usr/share/fonts/truetype/tlwg/";
// Directory of the Nanum faces; only korean() uses it.
const std::string kNanum = "/usr/share/fonts/truetype/nanum/";

// Font 0 is Liberation Serif and font 1 its Bold, so the heading, set with font index 1, is bold,
// and the 11 point body is regular with 8 points before it. The goal nothing_wrong asks only that
// the signs and Greek letters are read with no character wrong.
Recipe physics()
{
    return {"physics-signs",
            "English physics in Liberation Serif: Greek letters and ± × − ≤ ≥ √ ∑ ² ° Ω – in the text's own font",
            TruthGoal::nothing_wrong,
            "en-GB",
            {{kLiberation + "LiberationSerif-Regular.ttf"}, {kLiberation + "LiberationSerif-Bold.ttf"}},
            {prose(13, 1, U"Damped oscillations – a short note"),
             prose(11, 0,
                   U"A mass m = 0.25 kg hangs from a spring of stiffness k = 40 N/m, so that its angular "
                   U"frequency is ω = √(k/m) ≈ 12.6 rad/s. With a damping ratio ζ ≤ 0.05 the amplitude falls "
                   U"by less than 3 % in each period, and the energy E = ½kA² stays within ±2 % over ten "
                   U"cycles. The measured period was T = 0.50 ± 0.01 s at 21 °C. In the circuit of Fig. 2 a "
                   U"resistor R = 220 Ω in series with C = 4.7 µF gives τ = RC ≈ 1.0 ms; the phase lag φ lies "
                   U"between −π/2 and 0, and the power is P = ∑ I²R over the branches. For small angles θ the "
                   U"error of sin θ ≈ θ is below 1 % when θ ≤ 0.24, and the ratio λ/d ≥ 2 × 10³ in every run. "
                   U"Readings of α, β and γ rays were taken at Δt = 5 min intervals; the mean μ and spread σ of "
                   U"the counts agree with a Poisson law.",
                   8)}};
}

// The heading is in font 1, Liberation Sans Bold, and the body is in font 0, Liberation Serif. The
// goal reads_right asks for at least 99 % of the characters right and none wrong.
Recipe vietnamese()
{
    return {"vietnamese",
            "Vietnamese, its stacked marks (ệ ở ữ ằ ố), Liberation Serif and Sans Bold, /Lang vi-VN",
            TruthGoal::reads_right,
            "vi-VN",
            {{kLiberation + "LiberationSerif-Regular.ttf"}, {kLiberation + "LiberationSans-Bold.ttf"}},
            {prose(13, 1, U"Thư viện của làng"),
             prose(11, 0,
                   U"Thư viện của làng được xây dựng lại vào mùa hè năm ngoái. Mỗi buổi sáng, các em học sinh "
                   U"đến đây để đọc sách và làm bài tập. Người thủ thư kể rằng số sách đã tăng gấp đôi, nhờ sự "
                   U"giúp đỡ của những người con xa quê. Vào cuối tuần, thư viện tổ chức những buổi kể chuyện "
                   U"cho trẻ nhỏ và lớp học vẽ cho người lớn tuổi. Ông trưởng thôn hy vọng rằng sắp tới sẽ có "
                   U"thêm máy tính để mọi người có thể tìm hiểu thông tin mới. Những ngày mưa, căn phòng nhỏ "
                   U"luôn đông đúc và ấm áp, và tiếng cười của bọn trẻ vang khắp sân.",
                   8)}};
}

// An empty lang leaves the catalog without /Lang, as the about line says, so nothing outside the
// text tells Cyrillic from Latin. The goal only asks that nothing is read wrong.
Recipe russian_english()
{
    return {"russian-english",
            "Russian with English words and figures in one font, Liberation Sans, no /Lang",
            TruthGoal::nothing_wrong,
            "",
            {{kLiberation + "LiberationSans-Regular.ttf"}},
            {prose(11, 0,
                   U"Новая версия программы Report Builder 4.2 вышла в марте. Она умеет читать файлы Excel и "
                   U"PDF, а отчёты теперь сохраняются прямо в облако. По словам менеджера проекта Anna Smith, "
                   U"главное изменение касается скорости: большие таблицы открываются почти вдвое быстрее. "
                   U"Пользователи Windows и Linux получат обновление автоматически, а для macOS его нужно "
                   U"скачать с сайта компании. Техническая поддержка работает по будням с 9 до 18 часов, "
                   U"вопросы можно задать по адресу support@example.com или в чате на сайте.")}};
}

// One font carries the Hangul, the digits and the Latin address, and there is no /Lang, so neither
// the font list nor the catalog tells the scripts apart. reads_right still asks for 99 % of the
// characters right.
Recipe korean()
{
    return {"korean",
            "Korean in Nanum Gothic (fonts-nanum), its digits and Latin letters in the same font, no /Lang",
            TruthGoal::reads_right,
            "",
            {{kNanum + "NanumGothic.ttf"}},
            {prose(11, 0,
                   U"우리 동네 도서관은 지난해 9월에 새로 문을 열었습니다. 평일에는 오전 9시부터 오후 8시까지, "
                   U"주말에는 오후 5시까지 운영합니다. 어린이 열람실에는 약 3000권의 그림책이 있고, 2층에는 "
                   U"조용히 공부할 수 있는 자리가 40개 있습니다. 책은 한 사람당 5권까지 빌릴 수 있으며 대출 "
                   U"기간은 2주입니다. 매달 첫째 토요일에는 작가와의 만남 행사가 열리고, 자세한 내용은 "
                   U"홈페이지 www.example.kr 에서 확인할 수 있습니다.")}};
}

// The paragraph is built first so that its cjk flag can be set before it goes into the Recipe;
// prose() never sets that flag.
Recipe japanese()
{
    Paragraph p = prose(11, 0,
                        U"駅前の小さな本屋は、今年で創業五十年を迎えました。店主の田中さんは、毎朝七時に店を開けて、"
                        U"新聞と雑誌を並べます。最近は子ども向けの絵本がよく売れるそうです。週末には近所の人たちが"
                        U"集まって、おすすめの本について話し合う会も開かれています。田中さんは「本を通じて、町の"
                        U"人とつながるのがうれしい」と話していました。来月からは、カフェのコーナーも始まる予定です。");
    p.cjk = true;
    return {"japanese",
            "Japanese, kana and kanji, in Droid Sans Fallback, no /Lang",
            TruthGoal::reads_right,
            "",
            {{kDroid + "DroidSansFallbackFull.ttf"}},
            {p}};
}

// The Thai text puts spaces only between phrases, as Thai writing does, and its figures 9, 17 and
// 500 are drawn in the same Garuda face.
Recipe thai()
{
    return {"thai",
            "Thai in Garuda (fonts-tlwg-garuda-ttf), its figures in the same font, /Lang th-TH",
            TruthGoal::reads_right,
            "th-TH",
            {{kTlwg + "Garuda.ttf"}},
            {prose(12, 0,
                   U"ห้องสมุดของหมู่บ้าน เปิดให้บริการทุกวัน ตั้งแต่เวลา 9 นาฬิกา ถึง 17 นาฬิกา "
                   U"เด็ก ๆ มักมาอ่านหนังสือ หลังเลิกเรียน บรรณารักษ์บอกว่า ปีนี้มีหนังสือใหม่ มากกว่า 500 เล่ม "
                   U"ทุกวันเสาร์ จะมีการเล่านิทาน ให้เด็กเล็กฟัง และผู้ใหญ่ก็มาร่วมฟังด้วย")}};
}

// One paragraph in one font with /Lang ka-GE, so the goal reads_right rests on the Georgian
// letters alone.
Recipe georgian()
{
    return {"georgian",
            "Georgian in DejaVu Sans, /Lang ka-GE",
            TruthGoal::reads_right,
            "ka-GE",
            {{kDejaVu + "DejaVuSans.ttf"}},
            {prose(11, 0,
                   U"ჩვენი სოფლის სკოლა ას წელზე მეტი ხნისაა. ყოველ დილით ბავშვები მთის ბილიკით მოდიან, "
                   U"რომელიც ვენახებს შორის გადის. მასწავლებელს უყვარს ძველი დროის ამბების მოყოლა, მოსწავლეები კი "
                   U"ყურადღებით უსმენენ. ზამთარში, როცა თოვლი მთებს ფარავს, გაკვეთილები უფრო გვიან იწყება.")}};
}

// The goal writes_nothing means the repair must add no right character beyond what the document
// already read, and must write nothing wrong. What it already read is readable, which is zero here
// under default options because its one font keeps Maps::nothing.
Recipe tifinagh()
{
    return {"tifinagh",
            "Tifinagh, a script no installed model reads, in DejaVu Sans, no /Lang",
            TruthGoal::writes_nothing,
            "",
            {{kDejaVu + "DejaVuSans.ttf"}},
            {prose(12, 0,
                   U"ⴰⵣⵓⵍ ⴼⵍⵍⴰⵡⵏ ⴰⴷ ⵜⵜⵉⵏⵉⵎ ⴰⵎⴰⵡⴰⵍ ⵏ ⵜⵎⴰⵣⵉⵖⵜ ⴷ ⵉⵙⴰⵡⴰⵍⵏ ⵏⵏⵙ ⴳ ⵜⵎⴰⵣⵉⵔⵜ ⵏⵏⵖ ⴷ ⵓⵔ ⵉⵜⵜⵓⵜⵜⵓ "
                   U"ⵉⴷⵍⵙⴰⵏ ⵏⵏⵖ ⴰⵔ ⵜⵜⴰⵔⴰⵏ ⵜⵉⵡⵍⴰⴼⵉⵏ ⴷ ⵉⵎⵓⵍⴰ ⵏ ⵜⵓⴷⵔⵜ ⴳ ⵉⴷⵓⵔⴰⵔ ⵏ ⵓⴰⵟⵍⴰⵙ ⴷ ⵜⴰⵎⴰⵣⵉⵔⵜ ⵏ "
                   U"ⵉⵎⴰⵣⵉⵖⵏ ⴳ ⵉⴳⵔⴰⵏ ⴷ ⵉⴷⵓⵔⴰⵔ ⴷ ⵜⵉⵏⵎⵉⵔⵜ ⵉ ⵉⵎⴷⵓⴽⴰⵍ ⵏⵏⵖ ⴰⴽⴽⵯ")}};
}

} // namespace

// Builds fresh Recipes in this order on each call. None of them sets in_test, so all keep the
// default true and belong to the tested part.
std::vector<Recipe> more_script_recipes()
{
    return {physics(), vietnamese(), russian_english(), korean(), japanese(), thai(), georgian(), tifinagh()};
}

} // namespace orvessa::testing::truth
