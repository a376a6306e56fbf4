// The marking section of the live page.
