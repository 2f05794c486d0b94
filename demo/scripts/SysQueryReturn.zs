; The confirmation of the return-point load: answered yes at once for now.
    setstate 0, 16
    pushwait 605
