// Placeholder: the headless host for tests.
