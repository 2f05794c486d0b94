; The confirmation of the quick load: answered yes at once for now.
    setstate 0, 18
    pushwait 605
