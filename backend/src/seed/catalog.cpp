/*
 * Fills one organisation's shop with demo data in a single pass: static tables of flowers and
 * goods are expanded into products, each with a picture, price and cost and, unless it is a
 * service, a SKU and a stock level per branch. A Seeder carries the state along: branches with
 * their warehouses, the categories and products made so far, and the next SKU and barcode numbers.
 * Order matters: warehouses must exist before products, which put stock into them, and products
 * before the price lists and loyalty rules, which look ids up by name. Pictures are composed as
 * SVG text, so no image files are needed.
 */
#include "seed/catalog.h"

#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "common/percent.h"
#include "store/catalog_repository.h"
#include "store/currency_repository.h"
#include "store/customer_repository.h"
#include "store/finance_repository.h"
#include "store/loyalty_repository.h"
#include "store/payment_method_repository.h"
#include "store/pricing_repository.h"
#include "store/stock_repository.h"

namespace verbix::backend::seed {
namespace {

// ---- Pictures: a 64 × 64 tile each, a few hundred bytes. ----

std::string darker(const std::string& hex) {
  // Each pair of hex digits is scaled to three quarters and rounded down: "#c8102e" (200, 16, 46)
  // becomes "#960c22" (150, 12, 34). The input must be a full "#rrggbb"; with a short form such as
  // "#fff", substr throws at position 5.
  auto channel = [&](int at) { return std::stoi(hex.substr(at, 2), nullptr, 16) * 3 / 4; };
  // Room for "#rrggbb" and the terminating zero. A channel is at most 255 * 3 / 4 = 191, so two
  // digits are enough.
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", channel(1), channel(3), channel(5));
  return out;
}

// Stalk and leaf shared by the flower pictures. They put it first in their markup because SVG
// paints in document order, so the bloom lies over the stalk's top end at y = 36; a rose's circle,
// for example, reaches down to 22 + 15 = 37.
std::string stem() {
  return "<path d='M32 36v24' stroke='#3f7d3a' stroke-width='3'/>"
         "<path d='M32 52c-7-1-11-5-12-10 6 0 10 3 12 10z' fill='#4f9a45'/>";
}

// Returns only the inner markup, in 64 by 64 coordinates; picture_url adds the svg element and the
// background. The second tone is derived from the first, so a table row needs just one hex value.
std::string drawing(Picture picture, const std::string& c) {
  std::string d = darker(c);
  switch (picture) {
    case Picture::kRose:
      return stem() + "<circle cx='32' cy='22' r='15' fill='" + c +
             "'/><circle cx='32' cy='22' r='10' fill='" + d +
             "'/><path d='M27 22a5 5 0 1 1 5 5' stroke='" + c + "' stroke-width='3' fill='none'/>";
    case Picture::kTulip:
      return stem() + "<path d='M19 10l7 9 6-12 6 12 7-9v14a13 13 0 0 1-26 0z' fill='" + c +
             "'/><path d='M32 7v30' stroke='" + d + "' stroke-width='2'/>";
    case Picture::kDaisy: {
      std::string petals = "<g fill='" + c + "'>";
      // Eight copies of one ellipse, at 0 to 315 degrees, turned about (32, 22), the centre of the
      // flower. The darker heart is appended after them so that it covers their inner ends.
      for (int angle = 0; angle < 360; angle += 45) {
        petals += "<ellipse cx='32' cy='11' rx='4' ry='9' transform='rotate(" +
                  std::to_string(angle) + " 32 22)'/>";
      }
      return stem() + petals + "</g><circle cx='32' cy='22' r='6' fill='" + d + "'/>";
    }
    case Picture::kLily:
      return stem() +
             "<path d='M32 4l5 13 13-4-9 10 9 10-13-4-5 13-5-13-13 4 9-10-9-10 13 4z' fill='" + c +
             "'/><circle cx='32' cy='23' r='3' fill='" + d + "'/>";
    case Picture::kCluster:
      // The fill sits on the group, so the five florets inherit it; the darker circle follows
      // outside the group with its own.
      return stem() + "<g fill='" + c +
             "'><circle cx='24' cy='18' r='7'/><circle cx='40' cy='18' r='7'/>"
             "<circle cx='32' cy='11' r='7'/><circle cx='26' cy='29' r='7'/><circle cx='38' "
             "cy='29' r='7'/></g>"
             "<circle cx='32' cy='21' r='4' fill='" +
             d + "'/>";
    case Picture::kCup:
      return stem() + "<path d='M16 12c10 6 22 6 32 0-2 18-8 26-16 26S18 30 16 12z' fill='" + c +
             "'/><ellipse cx='32' cy='13' rx='16' ry='5' fill='" + d + "'/>";
    case Picture::kLeaf:
      return "<path d='M32 60C12 46 14 18 32 5c18 13 20 41 0 55z' fill='" + c +
             "'/><path d='M32 58V10M32 26l-8-6M32 36l9-7M32 46l-9-7' stroke='" + d +
             "' stroke-width='2' fill='none'/>";
    case Picture::kRoll:
      // The small ellipse has the background colour that picture_url uses, #f3f1ec, and so looks
      // like a hole through the roll. If the background changes, this has to change with it.
      return "<rect x='8' y='18' width='40' height='28' fill='" + c +
             "'/><ellipse cx='48' cy='32' rx='7' ry='14' fill='" + d +
             "'/><ellipse cx='48' cy='32' rx='2' ry='5' fill='#f3f1ec'/>";
    case Picture::kRibbon:
      return "<path d='M6 38c9-14 17 10 26-2s17 10 26-4' stroke='" + c +
             "' stroke-width='9' fill='none' stroke-linecap='round'/><circle cx='32' cy='20' r='8' "
             "fill='" +
             d + "'/>";
    case Picture::kBox:
      return "<rect x='14' y='24' width='36' height='30' rx='3' fill='" + c +
             "'/><rect x='11' y='17' width='42' height='10' rx='2' fill='" + d +
             "'/><path d='M32 17v37' stroke='#f3f1ec' stroke-width='3'/>";
    case Picture::kCard:
      return "<rect x='11' y='13' width='42' height='38' rx='3' fill='#fff' stroke='" + c +
             "' stroke-width='3'/><path d='M32 42l-8-8a5 5 0 0 1 8-7 5 5 0 0 1 8 7z' fill='" + c +
             "'/>";
    case Picture::kService:
      return "<circle cx='32' cy='32' r='19' fill='none' stroke='" + c +
             "' stroke-width='5'/><path d='M23 32l6 7 13-14' stroke='" + d +
             "' stroke-width='5' fill='none'/>";
  }
  // Each enumerator returns above, so only a value outside the enum gets here, and its tile shows
  // the bare background. A new Picture needs its own case or it ends up here too.
  return "";
}

// ---- The catalog. ----

struct Variety {
  // Follows the line's word in the product name: "Роза" and "Фридом" make "Роза Фридом", plus the
  // length if there is one.
  const char* name;
  const char* colour;
  // Used for the picture only, while the colour above is stored as text. It must be a full
  // "#rrggbb", since darker takes it apart.
  const char* hex;
  std::int64_t premium = 0;  // on top of the line's base price
};

// One kind of flower, which flowers_in expands into varieties times lengths: twelve roses in six
// lengths give 72 products.
struct FlowerLine {
  // Also part of a lookup key: seed_catalog asks for "Цветы/Тюльпаны" and "Цветы/Гвоздики" with
  // at(), which throws if those two are renamed here alone.
  const char* subcategory;
  const char* word;  // "Роза"
  Picture picture;
  std::int64_t base_price;
  std::int64_t per_10cm;  // a longer stem costs more
  // Ascending, in steps of ten: the first length sells at the base price and the others are priced
  // by their distance from it. Empty means one product per variety, with no length in its name.
  std::vector<int> lengths_cm;
  std::vector<Variety> varieties;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order of the lines has effects: it sets the categories' sort order and the sequence of SKUs,
// so a line inserted in the middle renumbers what comes after it.
const std::vector<FlowerLine>& flowers() {
  static const std::vector<FlowerLine> lines = {
      {"Розы",
       "Роза",
       Picture::kRose,
       12000,
       3000,
       {40, 50, 60, 70, 80, 90},
       {{"Фридом", "Красный", "#c8102e", 2000},
        {"Эксплорер", "Тёмно-красный", "#9b111e", 2000},
        {"Эль Торо", "Красный", "#b22222"},
        {"Аваланж", "Белый", "#f5f3ee", 1000},
        {"Мондиаль", "Белый", "#f8f8f0"},
        {"Пинк Флойд", "Розовый", "#e75480", 1000},
        {"Джамиля", "Розовый", "#f49ac2"},
        {"Свитнесс", "Кремово-розовый", "#f7c6c7"},
        {"Кантри Блюз", "Сиреневый", "#b497c7", 3000},
        {"Пич Аваланж", "Персиковый", "#f4b183", 1000},
        {"Пенни Лейн", "Кремовый", "#f3e5ab"},
        {"Хай Мэджик", "Оранжевый", "#f28500"}}},
      {"Кустовые розы",
       "Роза кустовая",
       Picture::kRose,
       18000,
       4000,
       {50, 60},
       {{"Лидия", "Розовый", "#f4a7c0"},
        {"Мисс Белла", "Белый", "#f7f4ec"},
        {"Бомбастик", "Кремово-розовый", "#f6d5d5", 4000},
        {"Ред Пиано", "Красный", "#b3122e", 2000},
        {"Йеллоу Бейби", "Жёлтый", "#f7d74a"}}},
      {"Тюльпаны",
       "Тюльпан",
       Picture::kTulip,
       9000,
       2000,
       {40, 50},
       {{"Стронг Голд", "Жёлтый", "#f5c518"},
        {"Иль де Франс", "Красный", "#d0202f"},
        {"Уайт Принц", "Белый", "#f6f4ef"},
        {"Дайнести", "Розовый", "#f08cb0"},
        {"Пурпл Принс", "Фиолетовый", "#7b3f9e"},
        {"Орандж Принцесс", "Оранжевый", "#f47b20"},
        {"Монте Карло", "Жёлтый махровый", "#f9d648", 2000},
        {"Анжелика", "Розовый пионовидный", "#f5b5c8", 3000},
        {"Фламинг Пэррот", "Пёстрый", "#e94b3c", 3000}}},
      {"Хризантемы",
       "Хризантема",
       Picture::kDaisy,
       14000,
       0,
       {},
       {{"кустовая Бакарди белая", "Белый", "#f4f4ee"},
        {"кустовая Бакарди жёлтая", "Жёлтый", "#f2d22e"},
        {"кустовая Балтика", "Белый", "#f1f1e8"},
        {"кустовая Сантини зелёная", "Зелёный", "#a8d26b"},
        {"кустовая Сантини розовая", "Розовый", "#ef9fc0"},
        {"одноголовая Антонов белая", "Белый", "#f6f6f0", 6000},
        {"одноголовая Антонов жёлтая", "Жёлтый", "#f3d43c", 6000},
        {"одноголовая Магнум", "Белый", "#f7f7f2", 8000},
        {"кустовая Стеллини", "Сиреневый", "#c49ad0"},
        {"кустовая Гранд Оранж", "Оранжевый", "#ee8a2c"}}},
      {"Гвоздики",
       "Гвоздика",
       Picture::kDaisy,
       7000,
       0,
       {},
       {{"красная", "Красный", "#cf1f3a"},
        {"белая", "Белый", "#f5f3ee"},
        {"розовая", "Розовый", "#f39bb6"},
        {"бордовая", "Бордовый", "#7d1530"},
        {"персиковая", "Персиковый", "#f6b38f"},
        {"зелёная Прадо", "Зелёный", "#9fd26a", 2000},
        {"кремовая", "Кремовый", "#f3e6bf"},
        {"пёстрая", "Пёстрый", "#e86a8a", 1000},
        {"кустовая красная", "Красный", "#c81d3c", 3000},
        {"кустовая розовая", "Розовый", "#f1a0bc", 3000},
        {"кустовая белая", "Белый", "#f4f2ec", 3000},
        {"кустовая сиреневая", "Сиреневый", "#bd97cf", 3000}}},
      {"Пионы",
       "Пион",
       Picture::kCup,
       35000,
       0,
       {},
       {{"Сара Бернар", "Розовый", "#f3a6bf"},
        {"Дюшес де Немур", "Белый", "#f6f2e7"},
        {"Ред Чарм", "Красный", "#b5152b", 5000},
        {"Корал Шарм", "Коралловый", "#f47a6b", 5000},
        {"Ширли Темпл", "Кремовый", "#f4e8d0"}}},
      {"Лилии",
       "Лилия",
       Picture::kLily,
       28000,
       0,
       {},
       {{"Сибирь", "Белый", "#f7f5ee"},
        {"Касабланка", "Белый", "#f9f7f0", 4000},
        {"Сорбонна", "Розовый", "#ee8fb0"},
        {"Тарзан", "Оранжевый", "#f08a2a"},
        {"Йеллоуэн", "Жёлтый", "#f5d23a"},
        {"Робина", "Малиновый", "#c2185b"}}},
      {"Альстромерии",
       "Альстромерия",
       Picture::kLily,
       11000,
       0,
       {},
       {{"белая", "Белый", "#f5f3ec"},
        {"розовая", "Розовый", "#f1a2bd"},
        {"жёлтая", "Жёлтый", "#f3cf3a"},
        {"оранжевая", "Оранжевый", "#f08b3a"},
        {"сиреневая", "Сиреневый", "#b99bd4"},
        {"красная", "Красный", "#c9243a"}}},
      {"Эустомы",
       "Эустома",
       Picture::kCup,
       16000,
       0,
       {},
       {{"белая", "Белый", "#f6f5ef"},
        {"розовая", "Розовый", "#f2a9c4"},
        {"сиреневая", "Сиреневый", "#c1a3d8"},
        {"фиолетовая", "Фиолетовый", "#6e3fa3"},
        {"кремовая", "Кремовый", "#f3e7c8"},
        {"зелёная", "Зелёный", "#bfdc8c"}}},
      {"Герберы",
       "Гербера",
       Picture::kDaisy,
       10000,
       0,
       {},
       {{"красная", "Красный", "#d6262f"},
        {"жёлтая", "Жёлтый", "#f6cf2a"},
        {"оранжевая", "Оранжевый", "#f57f22"},
        {"розовая", "Розовый", "#f07aa4"},
        {"белая", "Белый", "#f6f4ee"},
        {"персиковая", "Персиковый", "#f6ae86"},
        {"малиновая", "Малиновый", "#c2185b"},
        {"мини-гербера микс", "Пёстрый", "#f28c4b"}}},
      {"Гортензии",
       "Гортензия",
       Picture::kCluster,
       45000,
       0,
       {},
       {{"белая", "Белый", "#f4f4f0"},
        {"голубая", "Голубой", "#8fb8e8"},
        {"розовая", "Розовый", "#f0a9c7"},
        {"зелёная", "Зелёный", "#b5d98a"}}},
      {"Орхидеи",
       "Орхидея",
       Picture::kLily,
       55000,
       0,
       {},
       {{"цимбидиум белый", "Белый", "#f3f1ea"},
        {"цимбидиум зелёный", "Зелёный", "#bcd87d"},
        {"фаленопсис белый", "Белый", "#f7f6f2", 10000},
        {"дендробиум сиреневый", "Сиреневый", "#b777c4"}}},
      {"Ранункулюсы",
       "Ранункулюс",
       Picture::kRose,
       16000,
       0,
       {},
       {{"белый", "Белый", "#f6f3ea"},
        {"розовый", "Розовый", "#f3a3c0"},
        {"красный", "Красный", "#cf2336"},
        {"оранжевый", "Оранжевый", "#f3862e"},
        {"жёлтый", "Жёлтый", "#f5d03c"}}},
      {"Фрезии",
       "Фрезия",
       Picture::kTulip,
       12000,
       0,
       {},
       {{"белая", "Белый", "#f6f4ed"},
        {"жёлтая", "Жёлтый", "#f6d84a"},
        {"сиреневая", "Сиреневый", "#b79ad5"},
        {"розовая", "Розовый", "#f2a6c1"}}},
      {"Ирисы",
       "Ирис",
       Picture::kLily,
       9000,
       0,
       {},
       {{"синий", "Синий", "#3a4fb0"}, {"белый", "Белый", "#f5f4ef"}}},
      {"Гипсофила",
       "Гипсофила",
       Picture::kCluster,
       15000,
       0,
       {},
       {{"белая", "Белый", "#f8f8f5"},
        {"розовая", "Розовый", "#f5c6d8"},
        {"синяя", "Синий", "#7f9be0"}}},
      {"Маттиолы",
       "Маттиола",
       Picture::kCluster,
       14000,
       0,
       {},
       {{"белая", "Белый", "#f6f5ee"},
        {"розовая", "Розовый", "#f1a8c6"},
        {"сиреневая", "Сиреневый", "#c0a2d9"},
        {"фиолетовая", "Фиолетовый", "#7443a6"}}},
      {"Каллы",
       "Калла",
       Picture::kCup,
       24000,
       0,
       {},
       {{"белая", "Белый", "#f7f6f0"},
        {"жёлтая", "Жёлтый", "#f4cf36"},
        {"розовая", "Розовый", "#f0a0bc"},
        {"бордовая", "Бордовый", "#6d1530"}}},
      {"Подсолнухи",
       "Подсолнух",
       Picture::kDaisy,
       15000,
       0,
       {},
       {{"крупный", "Жёлтый", "#f4c21a"}, {"мини", "Жёлтый", "#f6cd32"}}},
      {"Антуриумы",
       "Антуриум",
       Picture::kLeaf,
       26000,
       0,
       {},
       {{"красный", "Красный", "#cc1f2f"},
        {"белый", "Белый", "#f5f3ee"},
        {"розовый", "Розовый", "#f08fb1"}}},
  };
  return lines;
}

// A finished product: unlike a Variety, its name and price are stored as they stand, with no
// length or premium added.
struct Item {
  const char* name;
  const char* colour;
  const char* hex;
  std::int64_t price;
};

struct Group {
  const char* category;
  const char* subcategory;  // "" for none
  Picture picture;
  // Also decides the product kind in goods_in: "усл." makes a service, "м" a consumable and other
  // units a sale item. Respelling a unit here without changing the test there would turn services
  // into stocked goods.
  const char* unit;
  bool barcoded;  // goods that arrive with a maker's barcode
  // Whole units, both ends included; product scales them up. Services carry 0 and 0 because
  // product returns before it reaches their stock.
  int stock_low, stock_high;
  std::vector<Item> items;
};

// The two "Услуги" groups end up under one parent category: Seeder::category creates it for the
// first group and finds it again for the second.
const std::vector<Group>& goods() {
  static const std::vector<Group> groups = {
      {"Зелень",
       "",
       Picture::kLeaf,
       "шт.",
       false,
       10,
       90,
       {{"Эвкалипт Цинерея", "Серо-зелёный", "#8fa89a", 9000},
        {"Эвкалипт Популус", "Серо-зелёный", "#7f9e8c", 10000},
        {"Эвкалипт Парвифолия", "Серо-зелёный", "#93aa9b", 11000},
        {"Рускус", "Зелёный", "#3f7d3a", 6000},
        {"Писташ", "Зелёный", "#4d8a43", 7000},
        {"Салал", "Зелёный", "#2f6b35", 6000},
        {"Аспидистра", "Тёмно-зелёный", "#2d5e2e", 5000},
        {"Монстера лист", "Зелёный", "#2f7a3a", 12000},
        {"Папоротник Ливония", "Зелёный", "#4a8c3f", 4000},
        {"Питтоспорум", "Зелёный", "#5c9a4d", 8000},
        {"Аспарагус Умбеллатус", "Светло-зелёный", "#7fb55a", 6000},
        {"Аспарагус Плюмозус", "Светло-зелёный", "#86bb62", 6000},
        {"Гиперикум красный", "Красный", "#b0283a", 9000},
        {"Гиперикум зелёный", "Зелёный", "#7da24a", 9000},
        {"Берграс", "Зелёный", "#5f9445", 3000},
        {"Лимониум", "Сиреневый", "#a38cc6", 8000},
        {"Кротон лист", "Пёстрый", "#c98a2e", 7000},
        {"Робелини", "Зелёный", "#3c7d3d", 9000},
        {"Мирт", "Зелёный", "#43803f", 8000},
        {"Нобилис", "Голубовато-зелёный", "#5c8577", 10000},
        {"Бруния серебристая", "Серебристый", "#b9bdb4", 14000}}},
      {"Упаковка",
       "",
       Picture::kRoll,
       "шт.",
       true,
       5,
       60,
       {{"Крафт-бумага коричневая", "Коричневый", "#a9825a", 6000},
        {"Крафт-бумага белая", "Белый", "#efe9df", 6000},
        {"Плёнка прозрачная", "Прозрачный", "#dfeef4", 3000},
        {"Плёнка матовая белая", "Белый", "#f2f2ef", 5000},
        {"Плёнка матовая розовая", "Розовый", "#f3c2d2", 5000},
        {"Плёнка матовая чёрная", "Чёрный", "#2b2b2b", 5000},
        {"Плёнка матовая пудровая", "Пудровый", "#e9c9c0", 5000},
        {"Плёнка матовая мятная", "Мятный", "#bfe3d2", 5000},
        {"Корейская бумага белая", "Белый", "#f6f4ef", 8000},
        {"Корейская бумага чёрная", "Чёрный", "#262626", 8000},
        {"Корейская бумага пудровая", "Пудровый", "#ecc9c2", 8000},
        {"Корейская бумага лавандовая", "Лавандовый", "#c9b6e0", 8000},
        {"Корейская бумага мятная", "Мятный", "#c2e4d4", 8000},
        {"Корейская бумага бордовая", "Бордовый", "#6e1c2f", 8000},
        {"Фетр серый", "Серый", "#9c9c9c", 9000},
        {"Фетр белый", "Белый", "#f1f0eb", 9000},
        {"Фетр бежевый", "Бежевый", "#d8c3a5", 9000},
        {"Фетр зелёный", "Зелёный", "#5b8c5a", 9000},
        {"Сетка флористическая белая", "Белый", "#efefea", 7000},
        {"Сетка флористическая золотая", "Золотой", "#d4af37", 7000}}},
      {"Ленты",
       "",
       Picture::kRibbon,
       "м",
       true,
       20,
       200,
       {{"Лента атласная 25 мм красная", "Красный", "#c8102e", 2000},
        {"Лента атласная 25 мм белая", "Белый", "#f5f4ef", 2000},
        {"Лента атласная 25 мм розовая", "Розовый", "#f2a3bf", 2000},
        {"Лента атласная 25 мм чёрная", "Чёрный", "#222222", 2000},
        {"Лента атласная 25 мм золотая", "Золотой", "#d4af37", 2500},
        {"Лента атласная 25 мм пудровая", "Пудровый", "#e8c4bc", 2000},
        {"Лента атласная 12 мм красная", "Красный", "#c8102e", 1200},
        {"Лента атласная 12 мм белая", "Белый", "#f5f4ef", 1200},
        {"Лента атласная 12 мм розовая", "Розовый", "#f2a3bf", 1200},
        {"Лента атласная 12 мм голубая", "Голубой", "#8fb8e8", 1200},
        {"Лента органза 40 мм белая", "Белый", "#f3f3f0", 3000},
        {"Лента органза 40 мм золотая", "Золотой", "#d9b44a", 3000},
        {"Лента органза 40 мм розовая", "Розовый", "#f4b6cb", 3000},
        {"Рафия натуральная", "Натуральный", "#d8c08f", 1500},
        {"Шнур джутовый", "Натуральный", "#b8965f", 1000}}},
      {"Декор",
       "",
       Picture::kBox,
       "шт.",
       true,
       3,
       25,
       {{"Коробка круглая S", "Чёрный", "#2a2a2a", 45000},
        {"Коробка круглая M", "Чёрный", "#2a2a2a", 60000},
        {"Коробка круглая L", "Белый", "#eeeeea", 80000},
        {"Шляпная коробка пудровая", "Пудровый", "#e8c4bc", 70000},
        {"Шляпная коробка бирюзовая", "Бирюзовый", "#58b8b0", 70000},
        {"Корзина плетёная S", "Натуральный", "#b58c5a", 55000},
        {"Корзина плетёная M", "Натуральный", "#a67f4f", 75000},
        {"Оазис кирпич", "Зелёный", "#3f8f4f", 12000},
        {"Топпер «С днём рождения»", "Золотой", "#d4af37", 8000},
        {"Бабочки декоративные", "Пёстрый", "#e77fa8", 5000}}},
      {"Открытки",
       "",
       Picture::kCard,
       "шт.",
       true,
       10,
       80,
       {{"Открытка «С днём рождения»", "Розовый", "#e75480", 5000},
        {"Открытка «Люблю тебя»", "Красный", "#c8102e", 5000},
        {"Открытка «Спасибо»", "Зелёный", "#4f9a45", 5000},
        {"Открытка «С 8 Марта»", "Сиреневый", "#a67bc5", 5000},
        {"Мини-открытка без надписи", "Белый", "#9c9c9c", 2000}}},
      {"Услуги",
       "Работа флориста",
       Picture::kService,
       "усл.",
       false,
       0,
       0,
       {{"Сборка букета", "Услуга", "#0875d1", 30000},
        {"Упаковка букета", "Услуга", "#0875d1", 15000},
        {"Оформление композиции в коробке", "Услуга", "#0875d1", 50000},
        {"Подпись открытки", "Услуга", "#0875d1", 5000}}},
      {"Услуги",
       "Доставка",
       Picture::kService,
       "усл.",
       false,
       0,
       0,
       {{"Доставка по городу", "Услуга", "#1a9c5b", 40000},
        {"Доставка за город", "Услуга", "#1a9c5b", 80000},
        {"Срочная доставка за 2 часа", "Услуга", "#1a9c5b", 60000},
        {"Фото букета перед доставкой", "Услуга", "#1a9c5b", 3000}}},
  };
  return groups;
}

// A maker's EAN-13 with the country prefix 478 and its check digit.
std::string ean13(std::int64_t serial) {
  // Adding 1000000000 and cutting off the leading 1 pads the serial to nine digits, so 1 becomes
  // "000000001" and the whole has twelve. This holds for serials 0 to 999999999; the next one
  // would repeat the digits of serial 0.
  std::string digits = "478" + std::to_string(1000000000 + serial).substr(1);
  int sum = 0;
  // The weights alternate 1, 3 from the left. For "478000000001" the sum is 4 + 21 + 8 + 3 = 36,
  // which makes the check digit 4 and the code "4780000000014".
  for (std::size_t i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten; without it the code
  // would grow to 14 digits.
  return digits + std::to_string((10 - sum % 10) % 10);
}

// Stock that looks lived-in: the same on every run, different per branch, and
// now and then sold out.
std::int64_t stock_for(std::int64_t product_id, std::int64_t branch_id, int low, int high) {
  // Xor and multiply mix the two ids; no clock or random generator is involved, so equal ids give
  // equal stock. The type must stay unsigned: the products overflow, which wraps here but would be
  // undefined for a signed integer.
  std::uint64_t h = 1469598103934665603ULL;
  for (std::int64_t v : {product_id, branch_id}) {
    h ^= static_cast<std::uint64_t>(v);
    h *= 1099511628211ULL;
  }
  // Roughly one pair in 17 is sold out, even in groups whose low is above zero.
  if (h % 17 == 0) return 0;
  // Both ends can occur: 0 to 150 takes the remainder by 151. `high` must not be below `low`; at
  // low - 1 the divisor would be zero.
  return low + static_cast<std::int64_t>(h % static_cast<std::uint64_t>(high - low + 1));
}

// 55 % of the price, rounded down to a whole hundred: 9000 gives 4950, then 49, then 4900. The
// divisions run left to right, so the last "/ 100 * 100" does the rounding and must not be
// cancelled out. Prices of 181 or less come out as 0.
std::int64_t cost_of(std::int64_t price) {
  return price * 55 / 100 / 100 * 100;
}

// The state of one pass. seed_catalog fills the branches and warehouses; the maps and counters are
// kept up by the methods. It refers to the database without owning it, and a new Seeder starts its
// SKU and barcode numbers afresh.
struct Seeder {
  store::Db& db;
  std::int64_t organisation;
  TimePoint now;
  std::vector<std::pair<std::int64_t, std::string>> branches;  // id, name
  std::vector<std::int64_t> warehouses;                        // one per branch, same order
  std::map<std::string, std::int64_t> categories;              // "Цветы/Розы" → id
  // Keyed by the full name including the length; if a name came twice, the later product's id
  // would replace the earlier one.
  std::map<std::string, std::int64_t> products_by_name;
  std::int64_t next_sku = 10001;
  std::int64_t next_barcode = 1;

  // Returns the category's id, creating it on the first request. Recursion goes one level deep at
  // most, since the parent is requested with an empty `sub`. `order` counts only at creation; a
  // later call with another number leaves the category as it is.
  std::int64_t category(const std::string& top, const std::string& sub, int order) {
    std::string key = top + "/" + sub;
    if (auto found = categories.find(key); found != categories.end()) return found->second;
    store::CategoryFields fields;
    fields.name = sub.empty() ? top : sub;
    fields.sort_order = order;
    // A parent that does not exist yet takes the child's order: "Услуги" gets 106 from its first
    // subcategory.
    if (!sub.empty()) fields.parent_id = category(top, "", order);
    // The right side of an assignment is evaluated first since C++17, so if the insert throws, no
    // key with a zero id is left in the map.
    return categories[key] = store::insert_category(db, organisation, fields);
  }

  // Takes the fields by value because it completes its own copy: SKU, picture and cost are set
  // here, the rest by the caller. `low` and `high` are whole units and `scale` converts them to
  // the stored quantity, so a draw of 42 with scale 1000 is added as 42000.
  void product(store::ProductFields fields, Picture picture, const std::string& hex, int low,
               int high, std::int64_t scale) {
    // Services take no number, so SKUs run without gaps over the other goods.
    if (fields.kind != "service") fields.sku = std::to_string(next_sku++);
    fields.image_url = picture_url(picture, hex);
    fields.cost = fields.kind == "service" ? 0 : cost_of(fields.price);
    auto id = store::insert_product(db, organisation, fields, now);
    products_by_name[fields.name] = id;
    if (fields.kind == "service") return;
    // The index ties a branch to its warehouse, so the two lists must have the same length and
    // order. The branch id feeds the draw, while the stock goes to the warehouse id.
    for (std::size_t i = 0; i < branches.size(); ++i) {
      std::int64_t qty = stock_for(id, branches[i].first, low, high) * scale;
      // A draw of 0 writes nothing, so a sold-out product gets no stock from here instead of an
      // entry of zero.
      if (qty > 0) store::add_stock(db, warehouses[i], id, qty);
    }
  }

  void flowers_in() {
    int order = 0;
    // Created ahead of the loop to fix its order at 0; otherwise the first flower line would
    // create it with order 1.
    category("Цветы", "", 0);
    for (const FlowerLine& line : flowers()) {
      auto category_id = category("Цветы", line.subcategory, ++order);
      // A single 0 stands for "no length" and lets the inner loop run once per variety. The checks
      // below then keep the length out of the name, the height and the price.
      std::vector<int> lengths = line.lengths_cm.empty() ? std::vector<int>{0} : line.lengths_cm;
      for (const Variety& v : line.varieties) {
        for (int length : lengths) {
          store::ProductFields f;
          f.category_id = category_id;
          f.name = std::string(line.word) + " " + v.name;
          if (length > 0) {
            f.name += " " + std::to_string(length) + " см";
            f.height = std::to_string(length) + " см";
          }
          f.color = v.colour;
          // "Роза Фридом 60 см" costs 12000 + 2000 + (60 - 40) / 10 * 3000 = 20000. The division
          // is in whole numbers, so a length between two steps would be charged as the lower one.
          f.price = line.base_price + v.premium +
                    (length > 0 ? (length - lengths.front()) / 10 * line.per_10cm : 0);
          // Ten units, multiplied by the same 1000 that is passed to product as the scale below.
          // The two have to change together, or the threshold no longer matches the stock.
          f.min_stock = 10 * 1000;
          // In the present table only the roses have stems of 70 cm or more; a flower without a
          // length counts as 0 and takes the second name.
          f.supplier = length >= 70 ? "Эквадор" : "Нидерланды";
          product(f, line.picture, v.hex, 0, 150, 1000);
        }
      }
    }
  }

  void goods_in() {
    // Starts well above the flower lines, which use 1 to 20; the goods get 101 to 107.
    int order = 100;
    for (const Group& group : goods()) {
      auto category_id = category(group.category, group.subcategory, ++order);
      // Converted to std::string because == on two const char* compares addresses, not text.
      bool service = std::string(group.unit) == "усл.";
      for (const Item& item : group.items) {
        store::ProductFields f;
        f.category_id = category_id;
        f.name = item.name;
        f.color = service ? "Услуга" : item.colour;
        f.price = item.price;
        f.unit = group.unit;
        // product tests for exactly "service" to leave out the SKU, cost and stock, so the
        // spelling must match there.
        f.kind = service ? "service" : std::string(group.unit) == "м" ? "consumable" : "sale";
        f.min_stock = service ? 0 : 5 * 1000;
        // The counter moves only for barcoded groups, and it runs on from one group to the next,
        // so no two items share a code.
        if (group.barcoded) f.manufacturer_barcodes = {ean13(next_barcode++)};
        product(f, group.picture, item.hex, group.stock_low, group.stock_high, 1000);
      }
    }
  }
};

}  // namespace

// The background rectangle comes first so that the drawing is painted over it. There is a viewBox
// but no fixed size, so the picture scales to the place where it is shown. `color` must be a full
// "#rrggbb" because darker reads three channels from it.
std::string picture_url(Picture picture, const std::string& color) {
  std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'>"
      "<rect width='64' height='64' rx='10' fill='#f3f1ec'/>" +
      drawing(picture, color) + "</svg>";
  // The colours in the markup contain '#', which starts the fragment part of a URL; left
  // unescaped, it would cut the picture off at the background's fill.
  return "data:image/svg+xml," + percent_encode(svg, kEscapeForSvgDataUrl);
}

void seed_catalog(store::Db& db, std::int64_t organisation_id, TimePoint now) {
  // The empty braces are the two lists and two maps in order of declaration; the counters keep
  // their default values. A member added before them shifts this list.
  Seeder s{db, organisation_id, now, {}, {}, {}, {}};
  auto branches = db.query("SELECT id, name FROM branches WHERE organisation_id = ?1 ORDER BY id")
                      .bind_all(organisation_id);
  // The rows are copied out first, so the inserts below work from the list and not from an open
  // query.
  while (branches.next()) {
    s.branches.emplace_back(branches.row().get<std::int64_t>("id"),
                            branches.row().get<std::string>("name"));
  }
  // Has to finish before flowers_in and goods_in, as product reads warehouses by branch index.
  // With no branches at all, the products are still created, just without stock.
  for (const auto& [branch, name] : s.branches) {
    s.warehouses.push_back(store::insert_warehouse(
        db, organisation_id, {.branch_id = branch, .name = "Витрина " + name}));
    store::insert_finance_balance(db, organisation_id,
                                  {.branch_id = branch, .name = "Касса наличные - " + name});
  }
  s.flowers_in();
  s.goods_in();

  // A corporate list a little under retail with its own price for the most
  // asked-for roses, and a wholesale list priced from cost.
  store::PriceList corporate{.name = "Корпоративный",
                             .description = "Для компаний-клиентов: −10 % к рознице",
                             .price_type = "retail",
                             .discount_percent = 10};
  auto corporate_id = store::insert_price_list(db, organisation_id, corporate, now);
  // These must match the names flowers_in puts together, down to the length; one that is not found
  // is skipped without an error. The fixed 15000 is below what the list's 10 % would give: 18000
  // for a rose at 20000.
  for (const char* name : {"Роза Фридом 60 см", "Роза Эксплорер 60 см", "Роза Аваланж 60 см"}) {
    if (auto id = s.products_by_name.find(name); id != s.products_by_name.end()) {
      store::set_price_list_item(db, corporate_id, id->second, 15000);
    }
  }
  // The negative discount expresses a markup: -30 goes with the description's purchase price plus
  // 30 %.
  store::insert_price_list(db, organisation_id,
                           {.name = "Оптовый",
                            .description = "Оптовым покупателям: закупочная цена + 30 %",
                            .price_type = "wholesale",
                            .discount_percent = -30},
                           now);

  // Relies on flowers_in having created the category: at() throws if the key is absent, so no rule
  // is stored with a wrong id. Ids go into the JSON array as strings, days as numbers, where 6 and
  // 7 are the Saturday and Sunday of the description.
  store::LoyaltyRule weekend_tulips{
      .name = "Тюльпаны по выходным −10 %",
      .type = "promotion",
      .description = "Скидка 10 % на тюльпаны в субботу и воскресенье",
      .discount_type = "percent",
      .discount_value = 10,
      .category_ids = json::array({std::to_string(s.categories.at("Цветы/Тюльпаны"))}),
      .days_of_week = json::array({6, 7})};
  store::insert_loyalty_rule(db, organisation_id, weekend_tulips);
  // Two bought and one free: of three carnations, two are paid for. It uses the same kind of
  // category lookup as the tulip rule, so it also depends on flowers_in.
  store::insert_loyalty_rule(
      db, organisation_id,
      {.name = "Гвоздики 2 + 1",
       .type = "bundle",
       .description = "Третья гвоздика в подарок",
       .buy_qty = 2,
       .get_qty = 1,
       .category_ids = json::array({std::to_string(s.categories.at("Цветы/Гвоздики"))})});
  // Sets no categories or days, unlike the tulip rule, as its description speaks of the whole
  // receipt.
  store::insert_loyalty_rule(db, organisation_id,
                             {.name = "Бонусы 3 % с покупки",
                              .type = "bonus_campaign",
                              .description = "3 % от суммы чека возвращаются бонусами",
                              .priority = 200,
                              .discount_type = "percent",
                              .discount_value = 3});

  int order = 0;
  // std::tuple{...} deduces const char* for each literal whatever its length, so the entries share
  // one type, which a braced list in a range-for requires. Uzcard and Humo keep separate codes but
  // share the type "card".
  for (auto [code, type, name] :
       {std::tuple{"cash", "cash", "Наличные"}, std::tuple{"uzcard", "card", "Uzcard"},
        std::tuple{"humo", "card", "Humo"}, std::tuple{"click", "click", "Click"},
        std::tuple{"payme", "payme", "Payme"},
        std::tuple{"transfer", "transfer", "Перечисление"}}) {
    // The pre-increment numbers the methods from 1 in list order, so moving an entry changes its
    // position.
    store::insert_payment_method(
        db, organisation_id,
        {.code = code, .method_type = type, .name = name, .sort_order = ++order});
  }
  store::save_currency_config(db, organisation_id,
                              {.multi_currency_enabled = true, .usd_rate = 12650, .rub_rate = 138});

  for (auto [type, name, color] : {std::tuple{"income", "Продажи", "#16a34a"},
                                   std::tuple{"income", "Внесение наличных", "#0ea5e9"},
                                   std::tuple{"expense", "Изъятие наличных", "#f97316"},
                                   std::tuple{"expense", "Возврат клиенту", "#ef4444"},
                                   std::tuple{"expense", "Инкассация", "#64748b"},
                                   std::tuple{"expense", "Закупка цветов", "#a855f7"}}) {
    store::insert_finance_category(db, organisation_id,
                                   {.type = type, .name = name, .color = color});
  }

  // Two regular customers: one with a loyalty card holding bonuses.
  auto dilnoza = store::insert_customer(
      db, organisation_id,
      {.name = "Дилноза Каримова", .phone = "+998 90 123-45-67", .bonuses = 5000}, now);
  // The card refers to the customer by id, so the customer is inserted first. Its balance of 15000
  // is given separately from the 5000 on the customer's own record.
  store::insert_card(db, organisation_id,
                     {.card_number = "2000001", .bonus_balance = 15000, .client_id = dilnoza}, now);
  // Has no card and no bonuses set, as a plain counterpart to the first customer; the returned id
  // is not needed.
  store::insert_customer(db, organisation_id, {.name = "Ирина Ким", .phone = "+998 93 765-43-21"},
                         now);
}

}  // namespace verbix::backend::seed
