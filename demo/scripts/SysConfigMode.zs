; The settings screen's page for now: a click leaves it.
    setstate 0, 4
    click
    pushwait 606
