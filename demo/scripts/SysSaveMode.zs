; The save screen's page for now: a click leaves it.
    setstate 0, 2
    click
    pushwait 606
