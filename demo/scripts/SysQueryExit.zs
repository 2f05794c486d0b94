; The exit query over the frozen scene: until its page of chips is drawn,
; the close is answered yes at once and the game quits in order.
    setstate 0, 6
    pushwait 605
