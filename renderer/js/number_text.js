// Numbers shown in the page as the program shows its own, whatever the browser's locale: "."
// before the decimals and "," between groups of three integer digits. (toFixed never groups
// and ignores the locale; toLocaleString follows it.)

export function groupedFixed(value, digits) {
  if (Number.isNaN(value)) return 'nan';
  if (!Number.isFinite(value)) return value > 0 ? 'inf' : '-inf';
  // toFixed answers in exponent form from 1e21 on.
  if (Math.abs(value) >= 1e21) return value.toExponential(digits);
  let text = value.toFixed(digits);
  // A value that rounds to zero is shown without a sign.
  if (text.startsWith('-') && Number(text) === 0) text = text.slice(1);
  const point = text.indexOf('.');
  const whole = point < 0 ? text : text.slice(0, point);
  return whole.replace(/\B(?=(\d{3})+$)/g, ',') + (point < 0 ? '' : text.slice(point));
}
