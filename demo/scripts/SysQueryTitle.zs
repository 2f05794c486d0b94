; The return-to-title query: answered yes at once for now.
    setstate 0, 5
    pushwait 605
