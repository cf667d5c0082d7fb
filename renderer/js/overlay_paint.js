// The name labels and the overlay painted into a 2D canvas, for exported frames: the same
// texts, places and colours as the page's own overlays (style.css), which a picture of the
// WebGL canvas alone would lack.

import { layoutLabels, LABEL_HEIGHT_PX } from './label_layout.js';

const FONT_FAMILY = '"Inter", "Segoe UI", "Noto Sans", "DejaVu Sans", sans-serif';

const LABEL_STYLE = {
  star: { font: `600 11.5px ${FONT_FAMILY}`, color: '#ffe2a8' },
  black_hole: { font: `600 11.5px ${FONT_FAMILY}`, color: '#ffb98a' },
  moon: { font: `10.5px ${FONT_FAMILY}`, color: 'rgba(200, 212, 228, 0.72)' },
  dwarf_planet: { font: `11.5px ${FONT_FAMILY}`, color: 'rgba(214, 200, 255, 0.8)' },
};
const DEFAULT_LABEL = { font: `11.5px ${FONT_FAMILY}`, color: 'rgba(220, 232, 250, 0.86)' };
const LABEL_PADDING_PX = 6;

// Text on a dark rim, as the page's text shadow gives it: a blurred shadow costs a software
// canvas many times more.
function haloText(ctx, text, x, y, width) {
  ctx.lineJoin = 'round';
  ctx.lineWidth = width;
  ctx.strokeStyle = 'rgba(0, 0, 0, 0.7)';
  ctx.strokeText(text, x, y);
  ctx.fillText(text, x, y);
}

// labels: Map id -> { kind, size, text } of the bodies that have a label; screen: Map id ->
// { x, y, radiusPx, visible, parentGapPx } at the canvas's size.
export function paintLabels(ctx, labels, screen, selectedId) {
  const candidates = [];
  for (const [id, label] of labels) {
    const s = screen.get(id);
    if (!s?.visible) continue;
    ctx.font = (LABEL_STYLE[label.kind] ?? DEFAULT_LABEL).font;
    const width = Math.ceil(ctx.measureText(label.text).width) + 2 * LABEL_PADDING_PX;
    candidates.push({ id, kind: label.kind, size: label.size, x: s.x, y: s.y, radiusPx: s.radiusPx,
      parentGapPx: s.parentGapPx, width });
  }
  ctx.textBaseline = 'middle';
  for (const [id, box] of layoutLabels(candidates, selectedId)) {
    const label = labels.get(id);
    const style = LABEL_STYLE[label.kind] ?? DEFAULT_LABEL;
    const x = Math.round(box.x0), y = Math.round(box.y0);
    ctx.font = style.font;
    if (id === selectedId) {
      ctx.fillStyle = 'rgba(40, 130, 200, 0.55)';
      ctx.beginPath();
      ctx.roundRect(x, y, box.x1 - box.x0, LABEL_HEIGHT_PX, 8);
      ctx.fill();
      ctx.fillStyle = '#ffffff';
      ctx.fillText(label.text, x + LABEL_PADDING_PX, y + LABEL_HEIGHT_PX / 2);
    } else {
      ctx.fillStyle = style.color;
      haloText(ctx, label.text, x + LABEL_PADDING_PX, y + LABEL_HEIGHT_PX / 2, 3);
    }
  }
}

// The words of `text` in lines no wider than `width` px in the context's font.
export function wrapWords(ctx, text, width) {
  const lines = [];
  let line = '';
  for (const word of text.split(' ')) {
    const longer = line ? `${line} ${word}` : word;
    if (line && ctx.measureText(longer).width > width) {
      lines.push(line);
      line = word;
    } else {
      line = longer;
    }
  }
  if (line) lines.push(line);
  return lines;
}

// texts: { title, status, warning, quality } (hudTexts). The warning wraps within the frame.
export function paintHud(ctx, texts) {
  ctx.textBaseline = 'top';
  const lines = [
    { text: texts.title, font: `600 16px ${FONT_FAMILY}`, color: '#eef4ff', height: 22 },
    { text: texts.status, font: `12px ${FONT_FAMILY}`, color: 'rgba(190, 208, 235, 0.8)', height: 18 },
    { text: texts.warning, font: `12px ${FONT_FAMILY}`, color: '#ffc46b', height: 17, wrap: true },
    { text: texts.quality, font: `11px ${FONT_FAMILY}`, color: 'rgba(170, 190, 220, 0.5)', height: 16 },
  ];
  const width = Math.max(ctx.canvas.width - 28, 100);
  let y = 12;
  for (const line of lines) {
    if (!line.text) {
      if (!line.wrap) y += line.height;
      continue;
    }
    ctx.font = line.font;
    ctx.fillStyle = line.color;
    for (const part of line.wrap ? wrapWords(ctx, line.text, width) : [line.text]) {
      haloText(ctx, part, 14, y, 4);
      y += line.height;
    }
  }
}
