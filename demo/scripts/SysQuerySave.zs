; The overwrite confirmation: answered yes at once for now.
    eval sys[13] = 1
    pushwait 605
