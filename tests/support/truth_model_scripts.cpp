// The truth set's documents of the scripts of Debian's other Tesseract
// models, each in a Noto face (fonts-noto-core) or Debian's font for its
// script, set by HarfBuzz as a word processor sets them. What the text
// layer of any glyph-by-glyph font can say is each glyph's characters in
// drawing order: a vowel sign drawn before its consonant reads before it.
// The texts leave out the vowels that one glyph draws on both sides of a
// consonant (Tamil ொ, Khmer ោ): a code can only say one text, and the left
// half is the glyph of another vowel.

#include "truth_recipes.h"

namespace orvessa::testing::truth {

namespace {

// Directory of the Noto faces, which each entry of kScripts joins to a file name. It is defined
// above kScripts, and within one translation unit namespace-scope objects are initialized in order
// of definition, so kScripts finds it already built.
const std::string kNoto = "/usr/share/fonts/truetype/noto/";

// One document of this file, which recipe() turns into a Recipe with one font and one paragraph.
// kScripts fills the fields by position, so the order of the fields is the order of each brace
// list there.
struct Script {
    // The document's name. truth_document picks a recipe by comparing this name, so it must differ
    // from every other recipe's name in the truth set.
    const char *name;
    // One line for whoever reads the results: the language, the font and what sets the document
    // apart. It is copied into the Recipe unchanged.
    const char *about;
    // The catalog's /Lang tag, such as hi-IN; every entry in kScripts sets one.
    const char *lang;
    // Full path of the only font file, made by joining a directory to a file name. It becomes font
    // 0, the one font of the document.
    std::string font;
    // Views a string literal, which lasts for the whole program, so the view never dangles.
    // prose() copies it and reads a brace pair as a switch to another font, which these one-font
    // documents do not have.
    std::u32string_view text;
    // Sets the paragraph right to left; only the Syriac and Thaana entries set it.
    bool rtl = false;
    // Whether the truth set's test measures this document. When it is left false, the document is
    // built only when TruthSetPart::all is asked for; Bengali, Gurmukhi, Cherokee and Syriac are
    // the measured ones.
    bool in_test = false;
};

// Gives every script the same shape: one paragraph at 12 points in font 0, shaped, with the goal
// nothing_wrong, so how much a repair reads right is only reported.
Recipe recipe(const Script &s)
{
    Paragraph p = prose(12, 0, s.text);
    // Marks the paragraph for shaping; each entry's about line names the shaping its script needs,
    // such as conjuncts and reph.
    p.shaped = true;
    p.rtl = s.rtl;
    // The nested braces make a one-font list whose Font keeps its defaults, Maps::nothing and no
    // lie. Its glyphs therefore read as U+FFFD, and build() counts none of them as readable unless
    // the options make every font map.
    return {s.name, s.about, TruthGoal::nothing_wrong, s.lang, {{s.font}}, {p}, s.in_test};
}

// The scripts, in the order model_script_recipes returns them. Each brace list fills name, about,
// lang, font and text, then may add rtl and in_test; fields left out stay false, so Thaana is
// right to left but not tested and Syriac is both.
const Script kScripts[] = {
    {"devanagari", "Hindi in Noto Sans Devanagari, shaped: conjuncts, reph, vowel signs before their consonant, /Lang hi-IN",
     "hi-IN", kNoto + "NotoSansDevanagari-Regular.ttf",
     U"हमारे गाँव का पुस्तकालय हर दिन सुबह नौ बजे खुलता है। बच्चे स्कूल के बाद यहाँ आकर किताबें पढ़ते हैं। "
     U"इस साल पुस्तकालय में पाँच सौ नई किताबें आई हैं। शनिवार को बच्चों के लिए कहानी सुनाई जाती है और "
     U"बड़े लोग भी सुनने आते हैं।"},
    {"bengali", "Bengali in Noto Sans Bengali, shaped, /Lang bn-IN", "bn-IN", kNoto + "NotoSansBengali-Regular.ttf",
     U"আমাদের গ্রামের গ্রন্থাগার প্রতিদিন সকাল নয়টায় খুলে যায়। স্কুলের পরে শিশুরা এখানে বই পড়তে আসে। এই বছর "
     U"অনেক নতুন বই এসেছে। শনিবার শিশুদের জন্য গল্প বলা হয়, আর বড়রাও শুনতে আসেন। গ্রামের মানুষ এই গ্রন্থাগার খুব ভালবাসে।",
     false, true},
    {"tamil", "Tamil in Noto Sans Tamil, shaped, /Lang ta-IN", "ta-IN", kNoto + "NotoSansTamil-Regular.ttf",
     U"எங்கள் ஊரின் நூலகம் தினமும் காலை ஒன்பது மணிக்கு திறக்கிறது. பள்ளி முடிந்த பின் குழந்தைகள் இங்கே வந்து "
     U"புத்தகங்கள் படிக்கிறார்கள். இந்த ஆண்டு ஐநூறு புதிய புத்தகங்கள் வந்துள்ளன. சனிக்கிழமை குழந்தைகளுக்கு கதை "
     U"கூறப்படுகிறது."},
    {"telugu", "Telugu in Noto Sans Telugu, shaped, /Lang te-IN", "te-IN", kNoto + "NotoSansTelugu-Regular.ttf",
     U"మా ఊరి గ్రంథాలయం ప్రతి రోజు ఉదయం తొమ్మిది గంటలకు తెరుచుకుంటుంది. పిల్లలు బడి తర్వాత ఇక్కడికి వచ్చి "
     U"పుస్తకాలు చదువుతారు. ఈ సంవత్సరం ఐదు వందల కొత్త పుస్తకాలు ఉన్నాయి. శనివారం పిల్లలకు కథలు చెబుతారు."},
    {"kannada", "Kannada in Noto Sans Kannada, shaped, /Lang kn-IN", "kn-IN", kNoto + "NotoSansKannada-Regular.ttf",
     U"ನಮ್ಮ ಊರಿನ ಗ್ರಂಥಾಲಯ ಪ್ರತಿ ದಿನ ಬೆಳಗ್ಗೆ ಒಂಬತ್ತು ಗಂಟೆಗೆ ತೆರೆಯುತ್ತದೆ. ಮಕ್ಕಳು ಶಾಲೆಯ ನಂತರ ಇಲ್ಲಿಗೆ ಬಂದು "
     U"ಪುಸ್ತಕಗಳನ್ನು ಓದುತ್ತಾರೆ. ಈ ವರ್ಷ ಐನೂರು ಪುಸ್ತಕಗಳು ಬಂದಿವೆ. ಶನಿವಾರ ಮಕ್ಕಳಿಗೆ ಕಥೆ ಓದುತ್ತಾರೆ."},
    {"malayalam", "Malayalam in Noto Sans Malayalam, shaped, chillu letters, /Lang ml-IN", "ml-IN",
     kNoto + "NotoSansMalayalam-Regular.ttf",
     U"ഞങ്ങളുടെ ഗ്രാമത്തിലെ വായനശാല എല്ലാ ദിവസവും രാവിലെ ഒൻപത് മണിക്ക് തുറക്കും. സ്കൂൾ കഴിഞ്ഞ് കുട്ടികൾ ഇവിടെ "
     U"വന്ന് പുസ്തകങ്ങൾ വായിക്കുന്നു. ഈ വർഷം അഞ്ഞൂറ് പുതിയ പുസ്തകങ്ങൾ എത്തി. ശനിയാഴ്ച കുട്ടികൾക്ക് കഥ പറയുന്നു."},
    {"gujarati", "Gujarati in Noto Sans Gujarati, shaped, /Lang gu-IN", "gu-IN", kNoto + "NotoSansGujarati-Regular.ttf",
     U"અમારા ગામનું પુસ્તકાલય દરરોજ સવારે નવ વાગ્યે ખુલે છે. શાળા પછી બાળકો અહીં આવીને પુસ્તકો વાંચે છે. આ "
     U"વર્ષે પાંચસો નવાં પુસ્તકો આવ્યાં છે. શનિવારે બાળકોને વાર્તા કહેવામાં આવે છે. ગામના લોકો આ પુસ્તકાલયને ખૂબ પ્રેમ કરે છે. રવિવારે પુસ્તકાલય બંધ રહે છે."},
    {"gurmukhi", "Panjabi in Noto Sans Gurmukhi, shaped, /Lang pa-IN", "pa-IN", kNoto + "NotoSansGurmukhi-Regular.ttf",
     U"ਸਾਡੇ ਪਿੰਡ ਦੀ ਲਾਇਬ੍ਰੇਰੀ ਹਰ ਰੋਜ਼ ਸਵੇਰੇ ਨੌਂ ਵਜੇ ਖੁੱਲ੍ਹਦੀ ਹੈ। ਸਕੂਲ ਤੋਂ ਬਾਅਦ ਬੱਚੇ ਇੱਥੇ ਆ ਕੇ ਕਿਤਾਬਾਂ ਪੜ੍ਹਦੇ ਹਨ। ਇਸ "
     U"ਸਾਲ ਪੰਜ ਸੌ ਨਵੀਆਂ ਕਿਤਾਬਾਂ ਆਈਆਂ ਹਨ। ਸ਼ਨੀਵਾਰ ਨੂੰ ਬੱਚਿਆਂ ਨੂੰ ਕਹਾਣੀਆਂ ਸੁਣਾਈਆਂ ਜਾਂਦੀਆਂ ਹਨ।",
     false, true},
    {"oriya", "Odia in Noto Sans Oriya, shaped, /Lang or-IN", "or-IN", kNoto + "NotoSansOriya-Regular.ttf",
     U"ଆମ ଗାଁର ପାଠାଗାର ପ୍ରତିଦିନ ସକାଳ ନଅଟାରୁ ସନ୍ଧ୍ୟା ପର୍ଯ୍ୟନ୍ତ ରହେ। ପିଲାମାନେ ସ୍କୁଲ ପରେ ଏଠାକୁ ଆସି ବହି ପଢ଼ନ୍ତି। ଏହି "
     U"ବର୍ଷ ଅନେକ ନୂଆ ବହି ଆସିଛି। ଶନିବାର ଦିନ ପିଲାମାନଙ୍କୁ ଗପ ଶୁଣାଯାଏ। ଗାଁର ସମସ୍ତେ ଏହି ପାଠାଗାରକୁ ବହୁତ ଭଲ ପାଆନ୍ତି।"},
    {"sinhala", "Sinhala in Noto Sans Sinhala, shaped, /Lang si-LK", "si-LK", kNoto + "NotoSansSinhala-Regular.ttf",
     U"අපි හැම දිනකම පුස්තකාලයට යනවා. ළමයින් පාසලෙන් පසු මෙහි පැමිණ කතන්දර අසති. මෙම වසරට අලුත් කතා "
     U"පන්සියයක් ලැබුණි. සෙනසුරාදා දිනවල ළමයින්ට කතා කියති. ළමයින් සතුටින් කියවති. පුස්තකාලය ඉතා ලස්සනයි. අපි එයට ආදරය කරමු."},
    {"khmer", "Khmer in Noto Sans Khmer, shaped: subscript consonants, vowel signs before their consonant, /Lang km-KH",
     "km-KH", kNoto + "NotoSansKhmer-Regular.ttf",
     U"សិស្ស ចូលចិត្ត អាន កាសែត ក្នុង បណ្ណាល័យ ភូមិ រាល់ថ្ងៃ។ ឆ្នាំនេះ បណ្ណាល័យ មាន កាសែត ថ្មី "
     U"ណាស់។ គ្រូ និង សិស្ស មក ពី សាលា ធំ ក្នុង ក្រុង ភ្នំពេញ។ ភូមិ នេះ មាន ផ្ទះ ធំ និង ផ្ទះ តូច។ គ្រូ ល្អ ណាស់។ សិស្ស ប្រុស និង សិស្ស ស្រី ចូលចិត្ត សាលា។"},
    {"lao", "Lao in Noto Sans Lao, shaped: tone marks over vowel signs, /Lang lo-LA", "lo-LA",
     kNoto + "NotoSansLao-Regular.ttf",
     U"ຫ້ອງສະໝຸດ ຂອງ ບ້ານ ເປີດ ທຸກ ມື້ ເດັກນ້ອຍ ມາ ອ່ານ ປຶ້ມ ຫຼັງ ເລີກ ຮຽນ ປີ ນີ້ ມີ ປຶ້ມ ໃໝ່ ຫຼາຍ ຫົວ ວັນເສົາ "
     U"ມີ ການ ເລົ່າ ນິທານ ໃຫ້ ເດັກນ້ອຍ ຟັງ ຄູ ແລະ ນັກຮຽນ ມັກ ມາ ທີ່ ນີ້ ຫ້ອງສະໝຸດ ນີ້ ງາມ ຫຼາຍ"},
    {"myanmar", "Burmese in Noto Sans Myanmar, shaped: medials, stacked consonants, /Lang my-MM", "my-MM",
     kNoto + "NotoSansMyanmar-Regular.ttf",
     U"ကျွန်တော်တို့ ရွာ ရဲ့ စာကြည့်တိုက် ဟာ နေ့တိုင်း ဖွင့် ပါတယ်။ ကလေးများ ကျောင်း ပြီးရင် ဒီမှာ စာအုပ် လာ ဖတ် "
     U"ကြတယ်။ ဒီ နှစ် မှာ စာအုပ် အသစ် များစွာ ရောက် လာ တယ်။ ဆရာ နဲ့ ကျောင်းသား တွေ ဒီ ကို လာ ကြ တယ်။"},
    {"tibetan", "Tibetan in DDC Uchen (fonts-ddc-uchen), shaped: stacked consonants, /Lang bo-CN", "bo-CN",
     "/usr/share/fonts/truetype/tibetan/DDC_Uchen.ttf",
     U"ང་ཚོའི་གྲོང་གསེབ་ཀྱི་དཔེ་མཛོད་ཁང་ ཉིན་རེ་བཞིན་སྒོ་འབྱེད། བྱིས་པ་ཚོ་སློབ་གྲྭ་ནས་ཡོང་ནས་ དཔེ་ཆ་ཀློག་གི་ཡོད། "
     U"ད་ལོ་དཔེ་ཆ་གསར་པ་མང་པོ་ཡོང་བྱུང་། སློབ་ཕྲུག་ཚོས་དཔེ་ཆ་ཀློག་པར་དགའ། ཡུལ་མི་ཚོ་ཡང་འདིར་ཡོང་གི་ཡོད།"},
    {"ethiopic", "Amharic in Noto Sans Ethiopic, /Lang am-ET", "am-ET", kNoto + "NotoSansEthiopic-Regular.ttf",
     U"የመንደራችን ቤተ መጻሕፍት በየቀኑ ጠዋት በሦስት ሰዓት ይከፈታል። ልጆች ከትምህርት ቤት በኋላ እዚህ መጥተው መጻሕፍትን "
     U"ያነባሉ። በዚህ ዓመት ብዙ አዲስ መጻሕፍት መጥተዋል። መምህራንና ተማሪዎች ወደ ቤተ መጻሕፍቱ መምጣት ይወዳሉ። ቤተ መጻሕፍቱ ትልቅና ቆንጆ ነው። ልጆቹ ሁልጊዜ ደስ ይላቸዋል።"},
    {"cherokee", "Cherokee syllabary in Noto Sans Cherokee, /Lang chr", "chr", kNoto + "NotoSansCherokee-Regular.ttf",
     U"ᎣᏏᏲ ᏣᎳᎩ ᎠᏰᎵ ᎤᎾᏓᏅᏖᏗ ᎠᏂᏣᎳᎩ ᏧᏂᎸᏫᏍᏓᏁᏗ ᎦᏙ ᏕᏣᏙᎥ ᏙᎯᏧ ᏩᏙ ᏍᎩᎾ ᎤᏬᏚᎯ ᏣᎳᎩ ᎦᏬᏂᎯᏍᏗ ᏗᏕᎶᏆᏍᏗ "
     U"ᎠᏓᏁᏗ ᎦᏃᏣᎳᏅᎯ ᎤᏂᏲᏍᏗ ᎠᏂᏴᏫᏯ ᎠᏁᎯ ᏧᎾᏕᎶᏆᏍᏗ ᏗᎪᏪᎵ ᏗᏂᎪᏩᏛᏗ ᎤᏂᎬᏫᏳᎯ ᎠᏓᏅᏙ ᎤᏁᎳᏅᎯ ᎣᏍᏓ ᎣᎯᏍᏗ ᎤᎵᏍᏈᏗ ᏣᎳᎩ ᏗᎦᎳᏫᎢᏍᏗᏱ ᎣᏍᏓ ᏑᎾᎴᎢ ᎤᏍᏗ ᎠᏣᏗ",
     false, true},
    {"canadian-aboriginal", "Inuktitut syllabics in Noto Sans Canadian Aboriginal, /Lang iu", "iu",
     kNoto + "NotoSansCanadianAboriginal-Regular.ttf",
     U"ᓄᓇᕗᑦ ᒐᕙᒪᒃᑯᖏᑦ ᐃᓄᒃᑎᑐᑦ ᐅᖃᐅᓯᖅ ᐊᑐᖅᑕᐅᔪᖅ᙮ ᐃᓄᐃᑦ ᐅᖃᐅᓯᖓ ᐃᓕᓐᓂᐊᕐᕕᖕᒥ ᐃᓕᓐᓂᐊᖅᑐᑦ ᐅᓪᓗᑕᒫᑦ᙮ "
     U"ᖁᔭᓐᓇᒦᒃ ᐱᓕᕆᖃᑎᒌᖕᓂᕐᒧᑦ ᐅᓪᓗᒥ ᓯᕿᓂᖅ ᓴᕿᑦᑐᖅ᙮ ᐃᓕᓐᓂᐊᖅᑏᑦ ᐅᖃᓕᒫᖅᐸᒃᑐᑦ ᐅᖃᓕᒫᒐᓕᐅᕐᕕᒻᒥ᙮ ᐃᓄᒃᑎᑐᑦ ᐅᖃᐅᓯᖅ ᐱᒻᒪᕆᐅᔪᖅ᙮ ᐅᓪᓗᒥ ᓯᕿᓂᖅ ᓴᕿᑦᑐᖅ᙮"},
    {"syriac", "Syriac in Noto Sans Syriac, shaped: joining forms, right to left, /Lang syr", "syr",
     kNoto + "NotoSansSyriac-Regular.ttf",
     U"ܒܪܫܝܬ ܐܝܬܘܗܝ ܗܘܐ ܡܠܬܐ ܘܗܘ ܡܠܬܐ ܐܝܬܘܗܝ ܗܘܐ ܠܘܬ ܐܠܗܐ ܘܐܠܗܐ ܐܝܬܘܗܝ ܗܘܐ ܗܘ ܡܠܬܐ ܗܢܐ ܐܝܬܘܗܝ ܗܘܐ "
     U"ܒܪܫܝܬ ܠܘܬ ܐܠܗܐ ܟܠ ܒܐܝܕܗ ܗܘܐ ܘܒܠܥܕܘܗܝ ܐܦܠܐ ܚܕܐ ܗܘܬ ܡܕܡ ܕܗܘܐ ܘܒܗ ܚܝܐ ܗܘܐ ܘܚܝܐ ܐܝܬܝܗܘܢ ܢܘܗܪܐ ܕܒܢܝܢܫܐ",
     true, true},
    {"thaana", "Dhivehi in Noto Sans Thaana, shaped: a vowel mark over or under every letter, right to left, /Lang dv-MV",
     "dv-MV", kNoto + "NotoSansThaana-Regular.ttf",
     U"ދިވެހިރާއްޖެއަކީ ހިންދު ކަނޑުގައި ހުރި ޖަޒީރާ ޤައުމެކެވެ. މި ޤައުމުގެ ވެރިރަށަކީ މާލެ އެވެ. ދިވެހިންގެ "
     U"ބަހަކީ ދިވެހި ބަހެވެ. ދިވެހިން ކަނޑަށް ވަރަށް ލޯބިކުރެއެވެ. ދިވެހިރާއްޖެއަކީ ރީތި ޤައުމެކެވެ.",
     true},
    {"fraktur", "German in Blankenburg (fonts-blankenburg), a blackletter face, /Lang de-DE", "de-DE",
     "/usr/share/fonts/truetype/blankenburg/Blankenburg_UNZ1A.ttf",
     U"Die Bibliothek unseres Dorfes ist jeden Tag von neun bis fünf Uhr geöffnet. Nach der Schule kommen die "
     U"Kinder und lesen Bücher. In diesem Jahr sind über fünfhundert neue Bücher gekommen. Am Samstag wird den "
     U"Kindern vorgelesen, und auch die Großen hören gern zu."},
};

} // namespace

std::vector<Recipe> model_script_recipes()
{
    std::vector<Recipe> out;
    for (const Script &s : kScripts)
        out.push_back(recipe(s));
    return out;
}

} // namespace orvessa::testing::truth
