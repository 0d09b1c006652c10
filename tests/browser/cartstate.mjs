// The cart engine's reader of the stored cart, driven without a browser:
//   node cartstate.mjs <shoppingcart.txt>
// A table of stored values: each line is kept (cleaned) or dropped, and a
// broken store gives an empty cart, never an error.
import fs from 'node:fs';
import vm from 'node:vm';

const engine = fs.readFileSync(process.argv[2], 'utf8');
const store = new Map();
const window = {
  localStorage: {
    setItem: (k, v) => store.set(k, String(v)),
    getItem: (k) => (store.has(k) ? store.get(k) : null),
    removeItem: (k) => store.delete(k),
  },
};
window.window = window;
const context = vm.createContext(window);
vm.runInContext(engine, context);

const good = { id: 'p1', name: 'Natur Grün', quantity: 2, price: 1050, shipping: 0, info: '' };
const rows = [
  // [case, stored line, kept line or null]
  ['plain line', good, good],
  ['numbers as ids', { ...good, id: 7, name: 8 }, { ...good, id: '7', name: '8' }],
  ['no shipping, no info', { id: 'a', name: 'b', quantity: 1, price: 0 }, { id: 'a', name: 'b', quantity: 1, price: 0, shipping: 0, info: '' }],
  ['null line', null, null],
  ['array line', [1, 2], null],
  ['markup quantity', { ...good, quantity: '"><img src=x onerror=alert(1)>' }, null],
  ['text quantity', { ...good, quantity: '2' }, null],
  ['hex quantity', { ...good, quantity: '0x10' }, null],
  ['zero quantity', { ...good, quantity: 0 }, null],
  ['fraction quantity', { ...good, quantity: 1.5 }, null],
  ['quantity over the maximum', { ...good, quantity: 100000 }, null],
  ['NaN price', { ...good, price: NaN }, null],
  ['text NaN price', { ...good, price: 'NaN' }, null],
  ['huge price', { ...good, price: 1e300 }, null],
  ['negative price', { ...good, price: -100 }, null],
  ['half-cent price', { ...good, price: 0.5 }, null],
  ['infinite shipping', { ...good, shipping: Infinity }, null],
  ['no id', { ...good, id: '' }, null],
  ['no name', { ...good, name: undefined }, null],
  ['object name', { ...good, name: { toString: () => 'x' } }, null],
];
const problems = [];
for (const [label, stored, expected] of rows) {
  const state = context.zkCleanState({ items: [stored], taxable: true });
  const got = state.items.length ? JSON.stringify(state.items[0]) : null;
  const want = expected ? JSON.stringify(expected) : null;
  if (got !== want) problems.push(`${label}: got ${got}, expected ${want}`);
}
// A malformed line never hides the good ones.
const mixed = context.zkCleanState({ items: [null, good, { quantity: 'x' }, good], taxable: false });
if (mixed.items.length !== 2 || mixed.taxable !== false) problems.push(`mixed cart: ${JSON.stringify(mixed)}`);
// Broken stores read as an empty cart.
for (const text of ['{', 'null', '42', '{"items": null}', '{"items": {"length": 1, "0": {}}}', '"text"']) {
  store.set('zkcart', text);
  let state;
  try {
    state = context.zkReadState();
  } catch (e) {
    problems.push(`store ${text}: ${e.message}`);
    continue;
  }
  if (state.items.length !== 0) problems.push(`store ${text}: ${JSON.stringify(state)}`);
}
// Amounts are whole cents: what is shown is what is sent.
if (context.zkAmount(150) !== '1.50' || context.zkPlain(150) !== '1.50') problems.push('cents formatting');
if (context.zkCents('99999999999') !== 0 || context.zkCents('NaN') !== 0 || context.zkCents('12.345') !== 1235)
  problems.push(`zkCents: ${context.zkCents('99999999999')} ${context.zkCents('NaN')} ${context.zkCents('12.345')}`);
// The add-to-cart notice keeps one space between the name and the caption.
context.strAdded = 'Added to your shopping cart.';
if (context.zkAddedNotice('Natur Grün 1') !== 'Natur Grün 1 Added to your shopping cart.')
  problems.push(`notice: ${context.zkAddedNotice('Natur Grün 1')}`);
context.strAdded = ' added to your shopping cart.';
if (context.zkAddedNotice('Vase') !== 'Vase added to your shopping cart.') problems.push('notice with the default caption');

if (problems.length) {
  for (const p of problems) console.error(`PROBLEM: ${p}`);
  process.exit(1);
}
console.log(`${rows.length} stored lines and 6 broken stores read as expected`);
