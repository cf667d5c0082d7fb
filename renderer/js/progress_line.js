// A small line in the view while a system builds: "Building Solar System: 120 of 2000 objects".
// It fades in only after a moment (style.css), so quick builds never flash it. Text from a
// system file enters as textContent.

export class ProgressLine {
  // Takes over the line the page starts with (index.html), if it is still there.
  constructor(container) {
    this.element = container.querySelector('.progress-line');
    if (this.element) return;
    this.element = document.createElement('div');
    this.element.className = 'progress-line';
    this.element.hidden = true;
    container.append(this.element);
  }

  show(name, step) {
    const text = `Building ${name || 'the system'}: ${step}`;
    if (this.element.textContent !== text) this.element.textContent = text;
    this.element.hidden = false;
  }

  hide() {
    this.element.hidden = true;
  }
}
