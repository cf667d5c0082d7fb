import { test } from 'node:test';
import assert from 'node:assert/strict';
import { starColor, starColorFromTemperature } from '../js/colors.js';

// Hue in degrees and saturation (0..1) of an [r, g, b] colour, as in HSV.
function hueSaturation([r, g, b]) {
  const max = Math.max(r, g, b), min = Math.min(r, g, b), d = max - min;
  if (d === 0) return { hue: 0, saturation: 0 };
  let hue;
  if (max === r) hue = ((g - b) / d) % 6;
  else if (max === g) hue = (b - r) / d + 2;
  else hue = (r - g) / d + 4;
  return { hue: (hue * 60 + 360) % 360, saturation: d / max };
}

test('star colour by temperature: red dwarfs orange-red, K giants orange, the Sun yellow-white, O stars blue-white', () => {
  const cases = [
    { what: 'M dwarf (TRAPPIST-1)', kelvin: 2566, hue: [5, 32], saturation: [0.75, 1] },
    { what: 'K giant', kelvin: 4286, hue: [18, 40], saturation: [0.4, 0.75] },
    { what: 'the Sun', kelvin: 5772, hue: [25, 60], saturation: [0.08, 0.3] },
    { what: 'O star', kelvin: 35000, hue: [205, 235], saturation: [0.3, 0.65] },
  ];
  for (const c of cases) {
    const color = starColorFromTemperature(c.kelvin);
    assert.equal(Math.max(...color), 1, `${c.what}: brightest channel at full strength`);
    assert.ok(color.every((v) => v >= 0 && v <= 1), `${c.what}: channels in 0..1`);
    const { hue, saturation } = hueSaturation(color);
    assert.ok(hue >= c.hue[0] && hue <= c.hue[1], `${c.what}: hue ${hue.toFixed(1)}`);
    assert.ok(saturation >= c.saturation[0] && saturation <= c.saturation[1],
      `${c.what}: saturation ${saturation.toFixed(2)}`);
  }
});

test('star colour: hotter is bluer, step by step', () => {
  const kelvins = [2000, 3000, 4000, 5000, 6000, 8000, 12000, 30000];
  const blueOverRed = kelvins.map((k) => { const [r, , b] = starColorFromTemperature(k); return b / r; });
  for (let i = 1; i < blueOverRed.length; i += 1) assert.ok(blueOverRed[i] > blueOverRed[i - 1], `${kelvins[i]} K`);
});

test('star colour: an explicit appearance colour wins; a missing temperature reads as the Sun', () => {
  assert.deepEqual(starColor({ color: [1, 178 / 255, 122 / 255], temperatureK: 4286 }), [1, 178 / 255, 122 / 255]);
  assert.deepEqual(starColor({ color: undefined, temperatureK: 2566 }), starColorFromTemperature(2566));
  assert.deepEqual(starColorFromTemperature(NaN), starColorFromTemperature(5772));
});
