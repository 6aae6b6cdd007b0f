// Which of the listings under way for one tab may be shown. A move to another place is shown when no
// newer move of the tab started meanwhile; a re-listing of the place the tab shows, when no newer
// re-listing started and the tab has not moved meanwhile. Re-listings never cancel a move. While a move is
// under way its place is known here, so that a move relative to where the tab goes (up, root) starts there.

interface RelistTurn {
  turn: number;
  place: number;
}

export class ListingTurns<Place> {
  private count = 0;
  private newestMove = 0;
  private newestRelist = 0;
  // the move that brought the tab where it is
  private place = 0;
  private heading: Place | null = null;
  private moveLeft = new AbortController();

  // A move under way is left for the new one.
  startMove(): number {
    this.moveLeft.abort();
    this.moveLeft = new AbortController();
    this.newestMove = ++this.count;
    this.heading = null;
    return this.newestMove;
  }

  // Fires when a move newer than the newest now starts.
  leftSignal(): AbortSignal {
    return this.moveLeft.signal;
  }

  isNewestMove(turn: number): boolean {
    return turn === this.newestMove;
  }

  // The newest move goes to `place` once its listing comes.
  headsFor(turn: number, place: Place): void {
    if (turn === this.newestMove) this.heading = place;
  }

  // Where the newest move under way goes; null when none is, or its place is not known yet.
  ahead(): Place | null {
    return this.heading;
  }

  // The newest move was shown, or failed.
  ended(turn: number, shown: boolean): void {
    if (turn !== this.newestMove) return;
    this.heading = null;
    if (shown) this.place = turn;
  }

  startRelist(): RelistTurn {
    this.newestRelist = ++this.count;
    return { turn: this.newestRelist, place: this.place };
  }

  isCurrentRelist(relist: RelistTurn): boolean {
    return relist.turn === this.newestRelist && relist.place === this.place;
  }
}
