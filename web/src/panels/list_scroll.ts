// The scroll state of a panel's list as the panel draws it: its offset and its visible height, kept
// without asking the layout. Reading an element's height or scroll offset, or setting the offset, makes
// the browser lay the page out at once, and a held cursor key would do that on every press; a new offset
// is written at the next frame instead, before that frame is drawn.

export class ListScroll {
  offset = 0;
  // Where the user or the cursor last put the list. A resize moves the list from here only as far as the
  // cursor needs, so a list squeezed for a moment (a zoom passing through the layout of its last size)
  // is not left scrolled.
  chosen = 0;
  private height = 0; // from a ResizeObserver, where the browser has one
  private wanted: number | null = null;
  private redraw = 0;

  // `changed` runs when the user scrolled (once a frame), `resized` when the list changed its size.
  constructor(
    private readonly list: HTMLElement,
    changed: () => void,
    resized: () => void = changed,
  ) {
    list.addEventListener('scroll', () => {
      // the offset written last comes back as a scroll too: only another one is the user's
      if (this.wanted === null && Math.abs(list.scrollTop - this.offset) >= 1) this.offset = this.chosen = list.scrollTop;
      if (this.redraw) return;
      this.redraw = requestAnimationFrame(() => {
        this.redraw = 0;
        changed();
      });
    });
    if (typeof ResizeObserver !== 'undefined') {
      new ResizeObserver((entries) => {
        this.height = entries[0].contentRect.height;
        resized();
      }).observe(list);
    }
  }

  viewHeight(): number {
    return this.height || this.list.clientHeight;
  }

  // `chosen` is false for a move the list's size forced.
  scrollTo(offset: number, chosen = true): void {
    this.offset = Math.max(0, offset);
    if (chosen) this.chosen = this.offset;
    if (this.wanted === null) {
      requestAnimationFrame(() => {
        this.list.scrollTop = this.wanted ?? this.offset;
        this.wanted = null;
      });
    }
    this.wanted = this.offset;
  }

  // After the content's height changed: the offset stays within it.
  limit(contentHeight: number): void {
    const most = Math.max(0, contentHeight - this.viewHeight());
    this.chosen = Math.min(this.chosen, most);
    if (this.offset > most) this.scrollTo(most, false);
  }
}
