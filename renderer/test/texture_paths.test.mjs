import { test } from 'node:test';
import assert from 'node:assert/strict';
import { textureUrl } from '../js/texture_paths.js';

const PAGE = 'file:///opt/vantorel/renderer/index.html';

test('texture paths become file URLs; nothing else is fetched', () => {
  const cases = [
    ['textures/earth.jpg', 'file:///opt/vantorel/textures/earth.jpg'],
    ['textures/my planet #1.png', 'file:///opt/vantorel/textures/my%20planet%20%231.png'],
    ['/home/ann/Pictures/mars.png', 'file:///home/ann/Pictures/mars.png'],
    ['C:\\Users\\ann\\io.png', 'file:///C:/Users/ann/io.png'],
    ['  textures/moon.png  ', 'file:///opt/vantorel/textures/moon.png'],
    ['https://example.org/x.png', null],
    ['javascript:alert(1)', null],
    ['data:image/png;base64,AAAA', null],
    ['', null],
    [42, null],
    ['a\0b', null],
  ];
  for (const [path, expected] of cases) assert.equal(textureUrl(path, PAGE), expected, String(path));
});
