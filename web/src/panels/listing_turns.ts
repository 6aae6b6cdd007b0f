// Which of the listings under way for one tab may be shown. A move to another place is shown when no
// newer move of the tab started meanwhile; a re-listing of the place the tab shows, when no newer
// re-listing started and the tab has not moved meanwhile. Re-listings never cancel a move.

export interface RelistTurn {
  turn: number;
  place: number;
}

export class ListingTurns {
  private count = 0;
  private newestMove = 0;
  private newestRelist = 0;
  // the move that brought the tab where it is
  private place = 0;

  startMove(): number {
    this.newestMove = ++this.count;
    return this.newestMove;
  }

  isNewestMove(turn: number): boolean {
    return turn === this.newestMove;
  }

  moved(turn: number): void {
    this.place = turn;
  }

  startRelist(): RelistTurn {
    this.newestRelist = ++this.count;
    return { turn: this.newestRelist, place: this.place };
  }

  isCurrentRelist(relist: RelistTurn): boolean {
    return relist.turn === this.newestRelist && relist.place === this.place;
  }
}
