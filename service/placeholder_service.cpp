// Placeholder until this subsystem's first unit lands.
