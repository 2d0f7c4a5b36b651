// Uzbek in Latin script to Cyrillic script, for receipts printed in "uzc".
//
// Digraphs go first and in this order: the apostrophe letters (both the ASCII apostrophe and the
// turned comma that Uzbek keyboards type), then the two-letter sounds. Whatever Latin letter is
// left is mapped one to one.
const DIGRAPHS: ReadonlyArray<readonly [string, string]> = [
  ["O'", 'Ў'],
  ["o'", 'ў'],
  ['O‘', 'Ў'],
  ['o‘', 'ў'],
  ["G'", 'Ғ'],
  ["g'", 'ғ'],
  ['G‘', 'Ғ'],
  ['g‘', 'ғ'],
  ['Sh', 'Ш'],
  ['sh', 'ш'],
  ['SH', 'Ш'],
  ['Ch', 'Ч'],
  ['ch', 'ч'],
  ['CH', 'Ч'],
  ['Ng', 'Нг'],
  ['ng', 'нг'],
  ['NG', 'Нг'],
  ['Ya', 'Я'],
  ['ya', 'я'],
  ['YA', 'Я'],
  ['Yu', 'Ю'],
  ['yu', 'ю'],
  ['YU', 'Ю'],
  ['Yo', 'Ё'],
  ['yo', 'ё'],
  ['YO', 'Ё'],
];

const UPPER_LETTERS: Readonly<Record<string, string>> = {
  A: 'А', B: 'Б', C: 'С', D: 'Д', E: 'Е', F: 'Ф', G: 'Г', H: 'Ҳ', I: 'И', J: 'Ж', K: 'К', L: 'Л', M: 'М',
  N: 'Н', O: 'О', P: 'П', Q: 'Қ', R: 'Р', S: 'С', T: 'Т', U: 'У', V: 'В', W: 'В', X: 'Х', Y: 'Й', Z: 'З',
};

const LETTERS: Readonly<Record<string, string>> = Object.fromEntries(
  Object.entries(UPPER_LETTERS).flatMap(([latin, cyrillic]) => [
    [latin, cyrillic],
    [latin.toLowerCase(), cyrillic.toLowerCase()],
  ]),
);

export function latinToCyrillic(text: string): string {
  let result = text;
  for (const [latin, cyrillic] of DIGRAPHS) {
    result = result.split(latin).join(cyrillic);
  }
  return result.replace(/[A-Za-z]/g, (letter) => LETTERS[letter] ?? letter);
}
