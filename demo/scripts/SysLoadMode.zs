; The load screen's page for now: a click leaves it.
    setstate 0, 3
    click
    pushwait 606
