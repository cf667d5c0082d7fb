import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseDocument, DocumentError } from '../js/json_text.js';

test('bare non-finite words outside strings are read as numbers', () => {
  const doc = parseDocument('{"a": NaN, "b": [Infinity, -Infinity, 1.5e3, -0.0], "c": {"d": true, "e": null}}');
  assert.ok(Number.isNaN(doc.a));
  assert.deepEqual(doc.b, [Infinity, -Infinity, 1500, -0]);
  assert.deepEqual(doc.c, { d: true, e: null });
});

test('the same words inside strings stay text, escapes included', () => {
  const doc = parseDocument('{"name": "NaN Infinity -Infinity", "q": "say \\"NaN\\" \\\\", "u": "Th\\u00e9a", "x": NaN}');
  assert.equal(doc.name, 'NaN Infinity -Infinity');
  assert.equal(doc.q, 'say "NaN" \\');
  assert.equal(doc.u, 'Théa');
});

test('strict JSON reads as JSON.parse reads it', () => {
  const text = '{"objects": [{"id": "sun", "scene": {"radius": 38.5}}], "populations": [], "n": 12345678901234567890}';
  assert.deepEqual(parseDocument(text), JSON.parse(text));
});

test('a key named __proto__ stays plain data', () => {
  const doc = parseDocument('{"__proto__": {"polluted": 1}, "v": NaN}');
  assert.equal(Object.getPrototypeOf(doc), Object.prototype);
  assert.equal(doc.polluted, undefined);
  assert.deepEqual(doc.__proto__, { polluted: 1 }); // eslint-disable-line no-proto
  assert.equal({}.polluted, undefined);
});

test('long numbers and the last of a repeated key are read', () => {
  const doc = parseDocument(`{"m": ${'9'.repeat(80)}, "k": 1, "k": NaN}`);
  assert.equal(doc.m, Number('9'.repeat(80)));
  assert.ok(Number.isNaN(doc.k));
});

test('malformed documents fail with a DocumentError, never hang or overflow', () => {
  const bad = [
    '', '{', '{"a": NaN', '{"a": Nan}', '{"a": +1}', '[1, 2', '{"a": "unterminated}', '{"a" NaN}',
    '{"a": "\\x"}', '[NaN] extra', '-', '{"a": infinity}', '[' + '['.repeat(100000), 42,
  ];
  for (const text of bad) {
    assert.throws(() => parseDocument(text), DocumentError, `should refuse ${String(text).slice(0, 20)}`);
  }
});

test('deep but sane nesting is read', () => {
  const depth = 200;
  const doc = parseDocument('['.repeat(depth) + 'NaN' + ']'.repeat(depth));
  let v = doc;
  for (let k = 0; k < depth; k += 1) v = v[0];
  assert.ok(Number.isNaN(v));
});
