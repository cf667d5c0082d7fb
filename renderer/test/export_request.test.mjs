import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readExportRequest, EXPORT_MAX_SIDE } from '../js/export_request.js';

const base = { id: 3, width: 320, height: 240, days: 12.5, seconds: 0.3, speed: 20, labels: false, hud: true, gravity: null };

test('a frame request is read into plain values', () => {
  assert.deepEqual(
    readExportRequest(base),
    { id: 3, width: 320, height: 240, days: 12.5, daysFromNow: false, seconds: 0.3, speed: 20, labels: false, hud: true, gravity: null, format: 'rgb' },
  );
  const gravity = readExportRequest({
    ...base, format: 'png', days_from_now: true,
    gravity: { scale_mode: 'astronomical', objects: { earth: { position: [1, 2, 3] }, bad: { position: [1] } }, simulated_seconds: 86400 },
  });
  assert.equal(gravity.format, 'png');
  assert.equal(gravity.daysFromNow, true);
  assert.deepEqual([...gravity.gravity.positions], [['earth', [1, 2, 3]]]);
  assert.equal(gravity.gravity.simulatedSeconds, 86400);
});

test('requests that cannot be drawn are refused with the reason', () => {
  const cases = [
    [null, /not a JSON object/],
    [{ ...base, id: 1.5 }, /whole-number id/],
    [{ ...base, width: 0 }, /width must be a whole number/],
    [{ ...base, height: EXPORT_MAX_SIDE + 1 }, /height must be a whole number/],
    [{ ...base, width: 12.5 }, /width/],
    [{ ...base, days: Infinity }, /days is not a finite number/],
    [{ ...base, speed: '20' }, /speed is not a finite number/],
    [{ ...base, format: 'jpeg' }, /unknown frame format 'jpeg'/],
    [{ ...base, gravity: [1, 2] }, /gravity scene state is not a JSON object/],
  ];
  for (const [doc, message] of cases) assert.throws(() => readExportRequest(doc), message, JSON.stringify(doc));
});
