; The confirmation of the exit-save load: answered yes at once for now.
    setstate 0, 19
    pushwait 605
