; The confirmation of the quick save: answered yes at once for now.
    setstate 0, 17
    pushwait 605
