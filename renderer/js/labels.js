// Name labels over the bodies. Text from a system file only ever enters as textContent.
// Where each label goes, and which ones give way when they collide, is label_layout.js.

import { layoutLabels, labelBudget } from './label_layout.js';

export class LabelLayer {
  constructor(container) {
    this.root = document.createElement('div');
    this.root.className = 'labels';
    container.append(this.root);
    this.labels = new Map();
    this.visible = true;
  }

  rebuild(bodies) {
    this.clear();
    for (const body of bodies) {
      const element = document.createElement('div');
      element.className = `label label-${body.kind}`;
      element.textContent = body.name;
      element.style.display = 'none';
      this.root.append(element);
      const size = Number.isFinite(body.radiusKm) ? body.radiusKm : body.radius;
      this.labels.set(body.id, { element, kind: body.kind, size, width: 0, shown: false });
    }
  }

  clear() {
    for (const label of this.labels.values()) label.element.remove();
    this.labels.clear();
  }

  // A hidden label has no width of its own: guessed from its text until it is shown.
  widthOf(label) {
    if (label.shown && !label.width) label.width = label.element.offsetWidth;
    return label.width || Math.max(label.element.textContent.length * 7 + 8, 20);
  }

  // screen: Map id -> { x, y, radiusPx, visible, parentGapPx }; viewport: { width, height } in
  // pixels.
  update(screen, selectedId, viewport) {
    const candidates = [];
    if (this.visible) {
      for (const [id, label] of this.labels) {
        const s = screen.get(id);
        if (!s?.visible) continue;
        candidates.push({ id, kind: label.kind, size: label.size, x: s.x, y: s.y, radiusPx: s.radiusPx,
          parentGapPx: s.parentGapPx, width: this.widthOf(label) });
      }
    }
    const boxes = layoutLabels(candidates, selectedId, labelBudget(viewport.width, viewport.height));
    for (const [id, label] of this.labels) {
      const box = boxes.get(id);
      // Whole pixels, written only when they change: a label that stays put costs the page no
      // style work.
      const transform = box ? `translate(${Math.round(box.x0)}px, ${Math.round(box.y0)}px)` : label.transform;
      if (transform !== label.transform) {
        label.element.style.transform = transform;
        label.transform = transform;
      }
      const show = Boolean(box);
      if (show !== label.shown) {
        label.element.style.display = show ? '' : 'none';
        label.shown = show;
        label.width = 0;
      }
      const selected = id === selectedId;
      if (selected !== label.selected) {
        label.element.classList.toggle('selected', selected);
        label.selected = selected;
      }
    }
  }
}
